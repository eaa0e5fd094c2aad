// SPDX-License-Identifier: GPL-3.0-or-later
// CWindowCommands: what the window's commands do with the recordings and the boxes: opening a
// card, folder or file (and a trip by a double-click on it), the snapshot, saving the ticked
// trips elsewhere, deleting, unlocking and saving KML, the configuration, about and help boxes,
// and the auto-play and mute buttons. The answers they need come from IWindowDialogs; the
// command table (commands.cpp) binds them to buttons, keys and menus.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "app/copycommand.h"
#include "app/windowdialogs.h"

class QWidget;
class IMainWnd;
class IPlaybackViews;
class CVideoMountMgr;
class CPlaybackSession;
class CWindowMap;
class CHelpDialog;
struct TarvikControls;

class CWindowCommands {
 public:
  // Everything given must outlive this object; dialogs null: the real ones over window.
  CWindowCommands(QWidget& window, IMainWnd& boxes, CVideoMountMgr& library,
                  CPlaybackSession& session, IPlaybackViews& views, TarvikControls& controls,
                  CWindowMap& map, IWindowDialogs* dialogs);
  ~CWindowCommands();

  // ---- opening ----
  void Open();
  // A card, folder or recording given by path, as the open dialog's folder or file choice
  // would open it (command line).
  void OpenPath(const QString& path);
  // A double-click on trip group: its first recording plays.
  void PlayTrip(int group);

  // ---- the recordings ----
  void Snapshot();
  void SaveAs();
  // A copy started by SaveAs runs on its own thread until it ends or is cancelled.
  bool IsCopyRunning() const { return m_copy.IsRunning(); }
  CCopyCommand& Copy() { return m_copy; }
  void Delete();
  void Unlock();
  void SaveKml();

  // ---- boxes and buttons ----
  void Config();
  void About() { m_dialogs.RunAboutBox(); }
  // The help box: the keys and the right-click menus (F1, the "?" in the title band).
  void Help();
  CHelpDialog* HelpDialog() const { return m_pHelpDialog; }
  void ToggleAutoPlayNext();
  // The loop button's picture for the session's auto-play state.
  void ShowAutoPlayNextState();
  // The mute button's picture flips and the sound follows it.
  void ToggleMute();

 private:
  void OpenFolderOrDisk(int mode, const std::string& path);
  void OpenSingleFile(const std::string& path);
  void NoFilesBox();
  void NothingTickedBox();

  QWidget& m_window;
  IMainWnd& m_boxes;
  CVideoMountMgr& m_library;
  CPlaybackSession& m_session;
  IPlaybackViews& m_views;
  TarvikControls& m_ui;
  CWindowMap& m_map;
  std::unique_ptr<CWindowDialogs> m_ownDialogs;  // when none were given
  IWindowDialogs& m_dialogs;
  // Copying the ticked trips beside the window, with its progress on the board.
  CCopyCommand m_copy;
  CHelpDialog* m_pHelpDialog = nullptr;  // a child of the window, once opened
};
