// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/appstrings.h"

#include <QRegularExpression>

#include "app/qttranslations.h"
#include "core/settings/language.h"

std::string SubstitutePath(const std::string& text, const std::string& value) {
  const size_t at = text.find("%s");
  if (at == std::string::npos) return text + " " + value;
  return text.substr(0, at) + value + text.substr(at + 2);
}

QString CaptionText(const QString& menuTextIn) {
  // East Asian tables put the mnemonic in brackets after the text: "关于 Tarvik(&A)...".
  QString menuText = menuTextIn;
  menuText.remove(QRegularExpression(QStringLiteral("\\(&[^)]\\)")));
  QString caption;
  for (qsizetype i = 0; i < menuText.size(); ++i) {
    if (menuText[i] == QLatin1Char('&')) {
      if (i + 1 < menuText.size() && menuText[i + 1] == QLatin1Char('&')) caption += menuText[++i];
      continue;
    }
    caption += menuText[i];
  }
  caption = caption.trimmed();
  if (caption.endsWith(QStringLiteral("...")))
    caption.chop(3);
  else if (caption.endsWith(QChar(0x2026)))
    caption.chop(1);
  return caption.trimmed();
}

QLocale InterfaceLocale() {
  const LanguageEntry* entry = GetLanguageEntry(CAppSetting::GetInstance().GetLanguageIndex());
  const QString name = CQtTranslations::LocaleName(entry ? entry->code : "ENG");
  return name.isEmpty() ? QLocale(QLocale::English) : QLocale(name);
}

QString LocalNumber(double value, int decimals) {
  QLocale locale = InterfaceLocale();
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(value, 'f', decimals);
}
