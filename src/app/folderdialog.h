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

class QPalette;

// The dark colours our own dialogs share, matching the player window: light text on near-black,
// the window's blue as the accent.
QPalette DarkDialogPalette();
// What the palette cannot say: the radio buttons' look. Set it on the radio buttons only (a
// style sheet on the dialog would take the palette away from every other control).
const char* DarkDialogStyleSheet();
