// SPDX-License-Identifier: GPL-3.0-or-later
// Lets the user choose a folder: the folder for the open dialog and the target of a trip copy.
// The platform's own folder picker where the desktop provides one.
#pragma once

#include <QString>

class QWidget;

class CFolderDialog {
 public:
  static constexpr int kOk = 1;
  static constexpr int kCancel = 2;
  static constexpr int kNoPath = -1;  // chosen, but not a folder of the file system

  // initialFolder may be empty; owner may be null.
  CFolderDialog(const QString& title, const QString& initialFolder, QWidget* owner);

  // Modal run: kOk with a local folder, kCancel when the user gave up, kNoPath when the choice
  // has no local path (a remote location of the desktop's file dialog).
  int DoModal();
  QString GetFolderPath() const { return m_strFolderPath; }

 private:
  QString m_strTitle;
  QString m_strInitialFolder;
  QWidget* m_pOwner;
  QString m_strFolderPath;
};
