// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windowcommands.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/appstrings.h"
#include "app/boardnotes.h"
#include "app/helpdialog.h"
#include "app/maptrip.h"
#include "app/mediaopendialog.h"
#include "app/playbackrules.h"
#include "app/playbacksession.h"
#include "app/tarvikcontrols.h"
#include "app/windowimages.h"
#include "app/windowmap.h"
#include "core/library/videomountmgr.h"
#include "core/settings/appsetting.h"
#include "core/trace.h"
#include "stringids.h"
#include "widgets/gdipbutton.h"
#include "widgets/statusboardstatic.h"
#include "widgets/videostatic.h"

namespace {

// The first recording of a card or file just opened: the play button says "pause" at once, and no
// rate label is shown (the rate is the normal one after an open).
constexpr CPlaybackSession::StartOptions kStartFirstOpened{.pauseLookFirst = true,
                                                           .rateLabel = false};

}  // namespace

CWindowCommands::CWindowCommands(QWidget& window, IMainWnd& boxes, CVideoMountMgr& library,
                                 CPlaybackSession& session, IPlaybackViews& views,
                                 TarvikControls& controls, CWindowMap& map, IWindowDialogs* dialogs)
    : m_window(window),
      m_boxes(boxes),
      m_library(library),
      m_session(session),
      m_views(views),
      m_ui(controls),
      m_map(map),
      m_ownDialogs(dialogs ? nullptr : std::make_unique<CWindowDialogs>(window, boxes)),
      m_dialogs(dialogs ? *dialogs : *m_ownDialogs),
      m_copy(window, boxes, library, controls, [this] { m_views.ShowBackground(); }) {}

CWindowCommands::~CWindowCommands() = default;

// Texts of the boxes the commands show.
void CWindowCommands::NoFilesBox() {
  m_boxes.MessageBox(LangStd(textid::kNoFiles), LangStd(textid::kTitle), MsgBoxButtons::Ok,
                     MsgBoxIcon::None);
}

void CWindowCommands::NothingTickedBox() {
  m_boxes.MessageBox(LangStd(textid::kNoneSelected), LangStd(textid::kSelectionCaption),
                     MsgBoxButtons::Ok, MsgBoxIcon::None);
}

// ---- opening ----

void CWindowCommands::Open() {
  if (m_library.GetFileCount() != 0 && m_session.IsOpening()) return;
  // The engine stops, and the window says so before the dialog comes up: a Cancel leaves the
  // stopped state (background, play picture, slider at 0, idle chart), not a frozen picture.
  m_session.Stop();
  int mode = 0;
  std::string path;
  if (!m_dialogs.RunOpenDialog(mode, path)) return;
  if (mode == CMediaOpenDialog::kOpenFile)
    OpenSingleFile(path);
  else
    OpenFolderOrDisk(mode, path);
}

void CWindowCommands::OpenPath(const QString& path) {
  const QFileInfo info(path);
  m_session.Halt();
  if (info.isDir())
    OpenFolderOrDisk(CMediaOpenDialog::kOpenFolder, info.absoluteFilePath().toStdString());
  else
    OpenSingleFile(info.absoluteFilePath().toStdString());
}

void CWindowCommands::OpenFolderOrDisk(int mode, const std::string& path) {
  m_session.StartOpeningGuard();
  if (path.empty()) {
    m_session.EndOpening();
    return;
  }
  m_library.Clear();
  m_ui.videoStatic->SetShowCount(true);
  m_library.Open(path, std::string());
  m_ui.videoStatic->SetShowCount(false);
  if (m_library.GetFileCount() == 0) {
    m_session.EndOpening();
    return;
  }
  // Said on the board, not in a box: a box would hold up the folder's countdown.
  if (const QString note = boardnote::ScanNote(m_library.GetScanReport());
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

void CWindowCommands::OpenSingleFile(const std::string& path) {
  m_library.Clear();
  const auto [folder, name] = SplitFilePath(path);
  if (m_library.Open(folder, name) == 0 || m_library.GetFileCount() == 0) return;
  // As a card's first recording: nothing else starts until it plays.
  m_session.StartOpeningGuard();
  m_session.StartRecording(0, kStartFirstOpened);
}

void CWindowCommands::PlayTrip(int group) {
  if (m_session.IsOpening() || group == -1) return;
  TRACE("OnGrpLstCtrlDblclk\n");
  TRACE("iGrp %d\n", group);
  // No pause after the stop: libvlc's stop returns once the media is closed, and a sleep here
  // would only freeze the window and delay the start.
  m_session.Stop();
  m_library.SelectGroupFile(group, 0);
  const int current = m_library.GetCurrentFile();
  TRACE("nIdx %d\n", current);
  if (current != -1) {
    m_session.StartOpeningGuard();
    m_session.StartRecording(current, {});
  }
  TRACE("OnGrpLstCtrlDblclk done \n");
}

// ---- the recordings ----

void CWindowCommands::Snapshot() {
  if (m_library.GetFileCount() == 0) return NoFilesBox();
  const bool paused = m_session.PauseForDialog();
  const QString path = m_dialogs.AskSnapshotPath();
  std::string error;
  if (!path.isEmpty()) {
    if (!m_session.SaveSnapshot(path.toStdString(), error)) {
      TRACE("snapshot to %s failed: %s\n", path.toUtf8().constData(), error.c_str());
      // The old file, if any, is still there; the user learns that nothing new was saved.
      const std::string text = SubstitutePath(LangStd(textid::kSnapshotFailed),
                                              QDir::toNativeSeparators(path).toStdString());
      m_boxes.MessageBox(text + "\n" + error, LangStd(textid::kWarning), MsgBoxButtons::Ok,
                         MsgBoxIcon::Warning);
    } else if (!IsCopyRunning()) {  // a running copy keeps its board
      m_ui.statusBoard->ShowNote(boardnote::SnapshotNote(path), boardnote::kNoteMs);
    }
  }
  m_session.ResumeAfterDialog(paused);
}

void CWindowCommands::SaveAs() {
  if (m_library.GetFileCount() == 0) return NoFilesBox();
  if (IsCopyRunning()) return;  // one copy at a time; its board is showing
  m_session.Stop();
  std::string folder;
  if (!m_dialogs.AskCopyFolder(folder)) return m_views.ShowBackground();
  const QFileInfo info(QString::fromStdString(folder));
  CopyPlan plan;
  if (!info.exists() || !info.isDir()) {
    m_boxes.MessageBox(LangStd(textid::kFolderMissing), LangStd(textid::kWarning),
                       MsgBoxButtons::Ok, MsgBoxIcon::Warning);
  } else if (m_library.PlanCopy(folder, plan) == 0) {
    NothingTickedBox();
  } else {
    m_copy.Start(std::move(plan));
    return;
  }
  m_views.ShowBackground();
}

void CWindowCommands::Delete() {
  if (m_library.GetFileCount() == 0) return NoFilesBox();
  m_session.Stop();
  m_views.ShowBackground();
  TRACE("Delete files\n");
  // The library asks, and moves the recordings to the desktop's trash.
  if (m_library.TrashCheckedFiles() == 0) NothingTickedBox();
}

void CWindowCommands::Unlock() {
  if (m_library.GetFileCount() == 0) return NoFilesBox();
  if (m_library.UnlockCheckedFilesAsked() == 0) NothingTickedBox();
}

void CWindowCommands::SaveKml() {
  if (m_library.GetFileCount() == 0) return NoFilesBox();
  std::string folder;
  const std::string documents =
      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  if (!CAppSetting::GetKmlFolder(documents, folder)) {
    // Nothing is written when the folder cannot be made; the user hears where it should be.
    const std::string where = folder.empty() ? documents + "/Tarvik/KML/" : folder;
    m_boxes.MessageBox(SubstitutePath(LangStd(textid::kKmlNotSaved), where),
                       LangStd(textid::kSaveKml), MsgBoxButtons::Ok, MsgBoxIcon::Warning);
    return;
  }
  std::string path;
  if (m_library.SaveKml(folder, path) != 0)
    m_boxes.MessageBox(SubstitutePath(LangStd(textid::kKmlSaved), path), LangStd(textid::kSaveKml),
                       MsgBoxButtons::Ok, MsgBoxIcon::None);
  else
    m_boxes.MessageBox(SubstitutePath(LangStd(textid::kKmlNotSaved), path),
                       LangStd(textid::kSaveKml), MsgBoxButtons::Ok, MsgBoxIcon::Warning);
}

// ---- boxes and buttons ----

void CWindowCommands::Config() {
  int mapKind = m_map.Kind();
  if (!m_dialogs.RunConfigDialog(mapKind)) return;
  m_map.SetKind(mapKind, true);
}

void CWindowCommands::Help() {
  if (!m_pHelpDialog) {
    m_pHelpDialog = new CHelpDialog(&m_window);
    m_pHelpDialog->setAttribute(Qt::WA_DeleteOnClose, false);
  }
  m_pHelpDialog->adjustSize();
  CentreOnWindow(*m_pHelpDialog, m_window);
  m_pHelpDialog->show();
  m_pHelpDialog->raise();
  m_pHelpDialog->activateWindow();
}

void CWindowCommands::ToggleAutoPlayNext() {
  m_session.SetAutoPlayNext(!m_session.IsAutoPlayNext());
  ShowAutoPlayNextState();
}

// The normal picture (the green loop) stands for "on", the alternate (struck through) for "off".
// Set from the state after every click rather than flipped with it, so the two never part.
void CWindowCommands::ShowAutoPlayNextState() {
  m_ui.btnLoop->SetImageSet(m_session.IsAutoPlayNext() ? windowimage::kNormalSet
                                                       : windowimage::kAlternateSet);
}

void CWindowCommands::ToggleMute() {
  m_ui.btnMute->SetImageSet(m_ui.btnMute->IsAlternateShown() ? windowimage::kNormalSet
                                                             : windowimage::kAlternateSet);
  m_session.SetMute(m_ui.btnMute->IsAlternateShown());
}
