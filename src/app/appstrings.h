// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own texts for the widgets: string-table entries in the interface language.
#pragma once

#include <QLocale>
#include <QString>
#include <string>

#include "core/settings/appsetting.h"

inline QString Lang(unsigned id) { return QString::fromStdString(LoadLangString(id)); }
inline std::string LangStd(unsigned id) { return LoadLangString(id); }

// The text of a string-table entry with its one "%s" replaced by value. The entry is never used
// as a format: a path with "%" in it, or a translation without "%s", cannot go wrong.
std::string SubstitutePath(const std::string& text, const std::string& value);

// A menu entry's text as a window caption: without its mnemonic marks ("&&" stays a plain
// "&") and without the trailing ellipsis that promises a dialog. "&About Tarvik..." → "About
// Tarvik".
QString CaptionText(const QString& menuText);

// The locale of the interface language (not the desktop's): numbers, dates and times in the
// program's texts are written as that language writes them ("0,50 s" in German).
QLocale InterfaceLocale();
// value with decimals digits after the interface language's decimal sign.
QString LocalNumber(double value, int decimals);
