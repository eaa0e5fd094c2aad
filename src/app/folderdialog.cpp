// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/folderdialog.h"

#include <QDir>
#include <QFileDialog>
#include <QUrl>

CFolderDialog::CFolderDialog(const QString& title, const QString& initialFolder, QWidget* owner)
    : m_strTitle(title), m_strInitialFolder(initialFolder), m_pOwner(owner) {}

int CFolderDialog::DoModal() {
  QFileDialog dialog(m_pOwner, m_strTitle, m_strInitialFolder);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (dialog.exec() != QDialog::Accepted) return kCancel;
  const QList<QUrl> urls = dialog.selectedUrls();
  if (urls.isEmpty() || !urls.front().isLocalFile()) return kNoPath;
  QString path = urls.front().toLocalFile();
  if (path.isEmpty()) return kNoPath;
  m_strFolderPath = QDir::cleanPath(path);
  return kOk;
}
