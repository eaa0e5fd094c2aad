// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own texts (the file and folder dialogs, standard buttons, the edit fields' context menus)
// in the interface language: Qt's translation catalogues, loaded at start-up and again whenever
// the language changes. The program's own texts come from its string tables, not from here.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QTranslator;

class CQtTranslations : public QObject {
 public:
  // Loads the catalogue of the current interface language and follows every language change
  // told to any window of the application.
  explicit CQtTranslations(QObject* parent = nullptr);
  ~CQtTranslations() override;

  // Installs Qt's catalogue for the interface language with this code ("GER"), in place of the
  // one before. False when Qt has none for it; Qt's texts are then English. English needs none.
  bool Load(const char* code);
  // The catalogue file Load installed ("qtbase_de.qm"), empty when none.
  QString GetLoadedFile() const { return m_strLoadedFile; }

  // Qt's locale name for an interface language code ("GER" -> "de", "CHT" -> "zh_TW").
  static QString LocaleName(const char* code);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LoadCurrent();

  std::unique_ptr<QTranslator> m_translator;
  QString m_strLoadedFile;
};
