// SPDX-License-Identifier: GPL-3.0-or-later
// The about box: the program's name, version and icon.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;

// "Tarvik, Version a.b.c.d" from a version text of up to four numbers ("0.1.0" -> 0.1.0.0).
QString AboutVersionLine(const QString& version);

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

  QString GetVersionText() const;
  QString GetNoticeText() const;

 private:
  QLabel* m_pVersion = nullptr;
  QLabel* m_pNotice = nullptr;
};
