// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/boardnotes.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "app/appstrings.h"
#include "core/library/videomountmgr.h"
#include "stringids.h"

namespace boardnote {

QString SnapshotNote(const QString& path) {
  return QString::fromStdString(
      SubstitutePath(LangStd(textid::kSnapshotSaved), QFileInfo(path).fileName().toStdString()));
}

QString ScanNote(const ScanReport& report) {
  if (report.damaged <= 0) return {};
  return QString::fromStdString(
      SubstitutePath(LangStd(textid::kUnreadFilesListed),
                     InterfaceLocale().toString(report.damaged).toStdString()));
}

QString CopyFinishedText(int copied, const QString& folder) {
  // Two values: each "%s" is filled in order, neither used as a format.
  const QString text = Lang(textid::kCopyFinished);
  const QString values[] = {InterfaceLocale().toString(copied), QDir::toNativeSeparators(folder)};
  QString out;
  int from = 0, k = 0;
  for (int at; k < 2 && (at = text.indexOf(QLatin1String("%s"), from)) >= 0; ++k) {
    out += text.mid(from, at - from) + values[k];
    from = at + 2;
  }
  return out + text.mid(from);
}

bool OpenFolder(const QString& folder) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(folder).absolutePath()));
}

}  // namespace boardnote
