// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/qttranslations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>
#include <cstring>

#include "core/settings/appsetting.h"
#include "core/settings/language.h"
#include "widgets/customevents.h"

namespace {

struct LocaleOfCode {
  const char* code;
  const char* locale;
};

// The interface languages as Qt names them. "SLV" is the language called Slovenčina, i.e.
// Slovak; "POR" carries Portugal's sublanguage.
constexpr LocaleOfCode kLocales[] = {
    {"ENG", "en"}, {"CHS", "zh_CN"}, {"CHT", "zh_TW"}, {"ESP", "es"},
    {"RUS", "ru"}, {"POR", "pt_PT"}, {"JPN", "ja"},    {"GER", "de"},
    {"FRA", "fr"}, {"KOR", "ko"},    {"ITA", "it"},    {"LAT", "lv"},
    {"POL", "pl"}, {"ROM", "ro"},    {"SLV", "sk"},    {"UKR", "uk"},
};

}  // namespace

CQtTranslations::CQtTranslations(QObject* parent) : QObject(parent) {
  LoadCurrent();
  QCoreApplication::instance()->installEventFilter(this);
}

CQtTranslations::~CQtTranslations() {
  if (m_translator) QCoreApplication::removeTranslator(m_translator.get());
}

QString CQtTranslations::LocaleName(const char* code) {
  for (const LocaleOfCode& entry : kLocales) {
    if (std::strcmp(entry.code, code) == 0) return QString::fromLatin1(entry.locale);
  }
  return QString();
}

bool CQtTranslations::Load(const char* code) {
  if (m_translator) {
    QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
    m_strLoadedFile.clear();
  }
  const QString locale = LocaleName(code);
  if (locale.isEmpty() || locale == QLatin1String("en")) return false;
  // The base catalogue holds the dialogs' texts. Debian has none for Portugal's Portuguese
  // (only an old whole-Qt catalogue that misses today's dialogs): Brazil's reads better than
  // English there.
  QStringList files = {QStringLiteral("qtbase_") + locale};
  if (locale == QLatin1String("pt_PT")) files << QStringLiteral("qtbase_pt_BR");
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto translator = std::make_unique<QTranslator>();
  for (const QString& file : files) {
    if (translator->load(file, folder) && !translator->isEmpty()) {
      m_strLoadedFile = file + QStringLiteral(".qm");
      m_translator = std::move(translator);
      QCoreApplication::installTranslator(m_translator.get());
      return true;
    }
  }
  return false;
}

void CQtTranslations::LoadCurrent() {
  const LanguageEntry* entry = GetLanguageEntry(CAppSetting::GetInstance().GetLanguageIndex());
  Load(entry ? entry->code : "ENG");
}

// The configuration dialog tells the window of a new language with an event; catching it on
// its way there installs Qt's texts before the window relabels itself.
bool CQtTranslations::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(WM_LANGUAGE_CHANGED)) LoadCurrent();
  return QObject::eventFilter(watched, event);
}
