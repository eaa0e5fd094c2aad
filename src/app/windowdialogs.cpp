// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windowdialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "app/aboutdlg.h"
#include "app/appstrings.h"
#include "app/folderdialog.h"
#include "app/ketraconfigdlg.h"
#include "app/mediaopendialog.h"
#include "core/library/libraryviews.h"
#include "stringids.h"

namespace {

// Which of the two snapshot formats a path names; a path without a known suffix gets the one of
// the chosen filter.
QString WithSnapshotSuffix(const QString& path, bool pngFilter) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ||
      suffix == QLatin1String("png"))
    return path;
  return path + (pngFilter ? QStringLiteral(".png") : QStringLiteral(".jpg"));
}

}  // namespace

bool CWindowDialogs::RunOpenDialog(int& mode, std::string& path) {
  CMediaOpenDialog dialog(&m_window);
  if (dialog.exec() != QDialog::Accepted) return false;
  mode = dialog.GetOpenMode();
  switch (mode) {
    case CMediaOpenDialog::kOpenDisk:
      path = dialog.GetDrive().toStdString();
      break;
    case CMediaOpenDialog::kOpenFolder:
      path = dialog.GetFolder().toStdString();
      break;
    default:
      path = dialog.GetFile().toStdString();
      break;
  }
  return true;
}

bool CWindowDialogs::AskCopyFolder(std::string& folder) {
  CFolderDialog dialog(Lang(textid::kSelectFolder), QString(), &m_window);
  if (dialog.DoModal() != CFolderDialog::kOk) return false;
  folder = dialog.GetFolderPath().toStdString();
  return !folder.empty();
}

QString CWindowDialogs::AskSnapshotPath() {
  // No owner window, as the snapshot dialog always had.
  QFileDialog dialog(nullptr, Lang(textid::kSnapshot));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  const QStringList filters = {QStringLiteral("Jpeg File(*.jpg)"),
                               QStringLiteral("Png File(*.png)")};
  dialog.setNameFilters(filters);
  // The suffix is added below and the overwrite question asked there, once the final name is
  // known: a dialog that adds the suffix itself would not ask about the name it makes.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  for (;;) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    const QString path = WithSnapshotSuffix(dialog.selectedFiles().first(),
                                            dialog.selectedNameFilter() == filters[1]);
    if (!QFileInfo::exists(path)) return path;
    const std::string question = SubstitutePath(LangStd(textid::kOverwriteQuestion),
                                                QDir::toNativeSeparators(path).toStdString());
    if (m_boxes.MessageBox(question, LangStd(textid::kOverwriteCaption), MsgBoxButtons::OkCancel,
                           MsgBoxIcon::Warning) == MsgBoxResult::Ok)
      return path;
  }
}

bool CWindowDialogs::RunConfigDialog(int& mapKind) {
  CKetraConfigDlg dialog(&m_window);
  if (dialog.exec() != QDialog::Accepted) return false;
  mapKind = dialog.GetMapKind();
  return true;
}

void CWindowDialogs::RunAboutBox() {
  CAboutDlg about(&m_window);
  about.exec();
}

void CentreOnWindow(QWidget& box, const QWidget& window) {
  // A dialog over a frameless window is placed by the window manager's rules, which may put
  // it in the window's corner; it is centred on the window (its normal place) instead.
  box.adjustSize();
  QRect frame = box.frameGeometry();
  frame.moveCenter(window.frameGeometry().center());
  box.move(frame.topLeft());
}
