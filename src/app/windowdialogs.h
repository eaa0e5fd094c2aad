// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs the window's commands ask their answers from: the open dialog, the copy's folder,
// the snapshot's file, the configuration and the about box. One interface, so that a test can
// answer all of them; CWindowDialogs shows the real ones over the window.
#pragma once

#include <QString>
#include <string>

class QWidget;
class IMainWnd;

class IWindowDialogs {
 public:
  // Open dialog: false on Cancel; mode 0 disk, 1 folder, 2 file.
  virtual bool RunOpenDialog(int& mode, std::string& path) = 0;
  // Folder for "Save as"; false when none was chosen.
  virtual bool AskCopyFolder(std::string& folder) = 0;
  // Snapshot file; empty when cancelled. The suffix is already added and an existing file has
  // been confirmed.
  virtual QString AskSnapshotPath() = 0;
  // The configuration dialog; true on OK with the map kind chosen there.
  virtual bool RunConfigDialog(int& mapKind) = 0;
  virtual void RunAboutBox() = 0;

 protected:
  ~IWindowDialogs() = default;
};

class CWindowDialogs final : public IWindowDialogs {
 public:
  // window: the dialogs' owner; boxes asks the snapshot's overwrite question. Both must outlive
  // this object.
  CWindowDialogs(QWidget& window, IMainWnd& boxes) : m_window(window), m_boxes(boxes) {}

  bool RunOpenDialog(int& mode, std::string& path) override;
  bool AskCopyFolder(std::string& folder) override;
  QString AskSnapshotPath() override;
  bool RunConfigDialog(int& mapKind) override;
  void RunAboutBox() override;

 private:
  QWidget& m_window;
  IMainWnd& m_boxes;
};

// Moves box (a message box or dialog about to open) to the middle of window.
void CentreOnWindow(QWidget& box, const QWidget& window);
