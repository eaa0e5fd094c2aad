// SPDX-License-Identifier: GPL-3.0-or-later
// The progress board shown while recordings are copied: a bar filling from the left with the
// percentage centred on it. Copies run on the user-interface thread, so every change is
// painted at once. Between copies it also carries short notes that go away by themselves.
#pragma once

#include <QColor>
#include <QString>
#include <QTimer>
#include <QWidget>

class CStatusBoardStatic : public QWidget {
  Q_OBJECT
 public:
  explicit CStatusBoardStatic(QWidget* parent = nullptr);

  // Shows the board; a negative n counts as 0, a value above 100 is folded back by the
  // remainder of 101 while the text keeps the number given.
  void SetProgress(int n);
  // Shows text on the board for ms, then hides it; a progress shown meanwhile ends the note.
  void ShowNote(const QString& text, int ms);
  bool IsNote() const { return m_bNote; }
  // Bitmap picture whose pattern fills the finished part; 0 = the plain colour.
  void SetDoneBitmap(int resourceId);

  int GetPercent() const { return m_nPercent; }
  QString GetText() const { return m_strText; }
  // x where the finished part ends, for the current width.
  int DoneRight() const;

  QColor m_crRest{5, 5, 5};
  QColor m_crText{5, 5, 5};
  QColor m_crDone{5, 5, 5};

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_nPercent = 0;
  QString m_strText;
  int m_nDoneBitmap = 0;
  bool m_bNote = false;
  QTimer m_noteTimer;
};
