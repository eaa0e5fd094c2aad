// SPDX-License-Identifier: GPL-3.0-or-later
// CTarvikDlg: opening a card, folder or file, and starting a recording from the lists; the
// playback itself is the session's (playbacksession.cpp).
#include <QFileInfo>

#include "app/boardnotes.h"
#include "app/mediaopendialog.h"
#include "app/playbackrules.h"
#include "app/tarvikdlg.h"
#include "core/trace.h"
#include "widgets/statusboardstatic.h"
#include "widgets/videostatic.h"

namespace {

// The first recording of a card or file just opened: the play button says "pause" at once, and no
// rate label is shown (the rate is the normal one after an open).
constexpr CPlaybackSession::StartOptions kStartFirstOpened{.pauseLookFirst = true,
                                                           .rateLabel = false};

}  // namespace

void CTarvikDlg::StartRecording(int index) { m_session.StartRecording(index, {}); }

void CTarvikDlg::OnOpen() {
  if (m_videoMountMgr.GetFileCount() != 0 && m_session.IsOpening()) return;
  // The engine stops, and the window says so before the dialog comes up: a Cancel leaves the
  // stopped state (background, play picture, slider at 0, idle chart), not a frozen picture.
  OnStop();
  int mode = 0;
  std::string path;
  if (!RunOpenDialog(mode, path)) return;
  if (mode == CMediaOpenDialog::kOpenFile)
    OpenSingleFile(path);
  else
    OpenFolderOrDisk(mode, path);
}

bool CTarvikDlg::RunOpenDialog(int& mode, std::string& path) {
  CMediaOpenDialog dialog(this);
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

void CTarvikDlg::OpenPath(const QString& path) {
  const QFileInfo info(path);
  m_session.Halt();
  if (info.isDir())
    OpenFolderOrDisk(CMediaOpenDialog::kOpenFolder, info.absoluteFilePath().toStdString());
  else
    OpenSingleFile(info.absoluteFilePath().toStdString());
}

void CTarvikDlg::OpenFolderOrDisk(int mode, const std::string& path) {
  m_session.StartOpeningGuard();
  if (path.empty()) {
    m_session.EndOpening();
    return;
  }
  m_videoMountMgr.Clear();
  m_ui.videoStatic->SetShowCount(true);
  m_videoMountMgr.Open(path, std::string());
  m_ui.videoStatic->SetShowCount(false);
  if (m_videoMountMgr.GetFileCount() == 0) {
    m_session.EndOpening();
    return;
  }
  // Said on the board, not in a box: a box would hold up the folder's countdown.
  if (const QString note = boardnote::ScanNote(m_videoMountMgr.GetScanReport());
      !note.isEmpty() && !IsCopyRunning())
    m_ui.statusBoard->ShowNote(note, boardnote::kNoteMs);
  // A card plays its first recording at once; a folder after a short countdown.
  if (mode == CMediaOpenDialog::kOpenDisk)
    m_session.StartRecording(0, kStartFirstOpened);
  else
    m_session.QueueStart(0);
  // The trip's route is drawn while the first recording starts (or waits for its countdown).
  if (CMapTrip* trip = m_map.Trip()) trip->Update();
}

void CTarvikDlg::OpenSingleFile(const std::string& path) {
  m_videoMountMgr.Clear();
  const auto [folder, name] = SplitFilePath(path);
  if (m_videoMountMgr.Open(folder, name) == 0 || m_videoMountMgr.GetFileCount() == 0) return;
  // As a card's first recording: nothing else starts until it plays.
  m_session.StartOpeningGuard();
  m_session.StartRecording(0, kStartFirstOpened);
}

void CTarvikDlg::OnGroupDblClk(int group) {
  if (m_session.IsOpening() || group == -1) return;
  TRACE("OnGrpLstCtrlDblclk\n");
  TRACE("iGrp %d\n", group);
  // No pause after the stop: libvlc's stop returns once the media is closed, and a sleep here
  // would only freeze the window and delay the start.
  OnStop();
  m_videoMountMgr.SelectGroupFile(group, 0);
  const int current = m_videoMountMgr.GetCurrentFile();
  TRACE("nIdx %d\n", current);
  if (current != -1) {
    m_session.StartOpeningGuard();
    StartRecording(current);
  }
  TRACE("OnGrpLstCtrlDblclk done \n");
}

void CTarvikDlg::OnFileDblClk(int index) { m_session.StartFromList(index); }
