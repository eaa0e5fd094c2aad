// CTarvikDlg: opening recordings, starting one, playing on, the playback clock and seeking.
#include <QFileInfo>

#include "gdipbutton.h"
#include "gsensorctrl.h"
#include "incidentcommands.h"
#include "mediaopendialog.h"
#include "playbackrules.h"
#include "pngstatic.h"
#include "tarvikdlg.h"
#include "tarvikfilelistctrl.h"
#include "tarvikgrouplistctrl.h"
#include "trace.h"
#include "videoslider.h"
#include "videostatic.h"

void CTarvikDlg::ShowVideo() {
  if (!m_videoStaticBg->IsShown()) return;
  m_videoStaticBg->SetShown(false);
  m_videoStatic->show();
}

void CTarvikDlg::ShowBackground() {
  if (m_videoStaticBg->IsShown()) return;
  m_videoStaticBg->SetShown(true);
  m_videoStatic->hide();
}

void CTarvikDlg::ShowRateLabel() {
  TRACE("m_iPlayRateIdx %d\n", m_iPlayRateIdx);
  const PlayRate& rate = kPlayRates[m_iPlayRateIdx];
  const int enable = rate.dblRate == 1.0 ? 0 : 1;
  int width = 0;
  int height = 0;
  if (m_videoMountMgr.GetResolution(width, height) == 0) height = 0;
  m_vlcPlayer->SetMarquee(0, 0, rate.pszLabel, RateLabelSize(height), 255, 0xff00ff00, -1, enable);
}

void CTarvikDlg::PlayStartStep() {
  ShowRateLabel();
  m_nRateLabelRepeat = 10;
  m_timerRateLabel.start();
}

void CTarvikDlg::OpenInEngine(const std::string& path) {
  // Every event the engine posts from now on belongs to this recording.
  ++m_uMediaSerial;
  m_firstPicture = FirstPicture::None;
  m_seekFlight.Clear();
  m_strCurFile = path;
  // Qt re-creates the window's native windows when it first hosts the map's page; the engine
  // must always get the video host's window of the moment.
  m_vlcPlayer->SetHwnd(m_videoStatic->GetNativeWindow());
  m_vlcPlayer->Open(path);
  if (m_pIncidents) m_pIncidents->OnRecordingOpened();
}

void CTarvikDlg::StartRecording(int index, bool showVideo) {
  if (showVideo) ShowVideo();
  m_videoMountMgr.SelectFile(index);
  m_videoMountMgr.LoadFileData(index);
  OpenInEngine(m_videoMountMgr.GetFilePath(index));
  FitVideo();
  m_vlcPlayer->Play();
  PlayStartStep();
}

void CTarvikDlg::StartOpeningGuard() {
  // Without an engine no time will ever clear the flag.
  if (!m_vlcPlayer->IsLoaded()) return;
  g_bOpening = 1;
  m_timerOpening.start();
}

void CTarvikDlg::OnOpen() {
  if (m_videoMountMgr.GetFileCount() != 0 && g_bOpening) return;
  // The engine stops, and the window says so before the dialog comes up: a Cancel leaves the
  // stopped state (background, play picture, slider at 0, idle chart), not a frozen picture.
  OnStop();
  int mode = 0;
  std::string path;
  if (!RunOpenDialog(mode, path)) return;
  m_iOpenMode = mode;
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
  m_llSeekTarget = 0;
  m_vlcPlayer->Stop();
  if (info.isDir()) {
    m_iOpenMode = CMediaOpenDialog::kOpenFolder;
    OpenFolderOrDisk(CMediaOpenDialog::kOpenFolder, info.absoluteFilePath().toStdString());
  } else {
    m_iOpenMode = CMediaOpenDialog::kOpenFile;
    OpenSingleFile(info.absoluteFilePath().toStdString());
  }
}

void CTarvikDlg::OpenFolderOrDisk(int mode, const std::string& path) {
  StartOpeningGuard();
  m_strSource = path;
  if (m_strSource.empty()) {
    g_bOpening = 0;
    return;
  }
  m_videoMountMgr.Clear();
  m_videoStatic->SetShowCount(true);
  m_videoMountMgr.Open(m_strSource, std::string());
  m_videoStatic->SetShowCount(false);
  if (m_videoMountMgr.GetFileCount() == 0) {
    g_bOpening = 0;
    return;
  }
  if (mode == CMediaOpenDialog::kOpenDisk) {
    ShowVideo();
    m_videoMountMgr.SelectFile(0);
    m_videoMountMgr.LoadFileData(0);
    OpenInEngine(m_videoMountMgr.GetCurrentFilePath());
    m_btnPlay->SetImageSet(1);
    FitVideo();
    m_vlcPlayer->Play();
  } else {
    m_iPendingFile = 0;
    m_nOpenCountdown = 5;
  }
}

void CTarvikDlg::OpenSingleFile(const std::string& path) {
  m_videoMountMgr.Clear();
  const auto [folder, name] = SplitFilePath(path);
  if (m_videoMountMgr.Open(folder, name) == 0 || m_videoMountMgr.GetFileCount() == 0) return;
  ShowVideo();
  m_vlcPlayer->SetHwnd(m_videoStatic->GetNativeWindow());
  m_videoMountMgr.SelectFile(0);
  m_videoMountMgr.LoadFileData(0);
  OpenInEngine(m_videoMountMgr.GetCurrentFilePath());
  m_btnPlay->SetImageSet(1);
  FitVideo();
  m_vlcPlayer->Play();
}

void CTarvikDlg::OnGroupDblClk(int group) {
  if (g_bOpening || group == -1) return;
  TRACE("OnGrpLstCtrlDblclk\n");
  TRACE("iGrp %d\n", group);
  // No pause after the stop: libvlc's stop returns once the media is closed, and a sleep here
  // would only freeze the window and delay the start.
  OnStop();
  m_videoMountMgr.SelectGroupFile(group, 0);
  const int current = m_videoMountMgr.GetCurrentFile();
  TRACE("nIdx %d\n", current);
  if (current != -1) {
    StartOpeningGuard();
    StartRecording(current);
  }
  TRACE("OnGrpLstCtrlDblclk done \n");
}

void CTarvikDlg::OnFileDblClk(int index) {
  if (g_bOpening || index == -1) return;
  OnStop();
  if (!m_videoMountMgr.SelectFile(index)) return;
  StartOpeningGuard();
  StartRecording(index);
}

void CTarvikDlg::OnPlayerEnd() {
  if (!m_bAutoPlayNext) {
    m_vlcPlayer->Stop();
    ShowFirstPicture();
    m_gsensorCtrl->SetCurrentTime(0);
    return;
  }
  const int next = m_videoMountMgr.GetNextFile();
  if (next == -1) {
    m_vlcPlayer->Stop();
    m_videoMountMgr.SelectFile(0);
    m_videoMountMgr.LoadFileData(0);
    OpenInEngine(m_videoMountMgr.GetFilePath(0));
    FitVideo();
    ShowFirstPicture();
    return;
  }
  StartRecording(next, false);
}

void CTarvikDlg::ShowFirstPicture() {
  // libvlc ignores a pause while the media is still opening: the pause is given when the media
  // first reports playing (OnPlayerState).
  m_vlcPlayer->Play();
  m_firstPicture = FirstPicture::PausePending;
  m_seekSlider->setValue(0);
  // The instruments show the start at once: its first fix, or no fix when it has none there.
  SyncInstruments(0);
}

void CTarvikDlg::SyncInstruments(int64_t ms) {
  SetGpsLamp(m_videoMountMgr.SyncToTime(ms, m_bGsensorEnable, m_bMapEnable) != 0);
}

void CTarvikDlg::SetGpsLamp(bool active) {
  if (m_gpsStatic->IsActive() != active) m_gpsStatic->SetActive(active);
}

void CTarvikDlg::OnPlayerTime(int64_t ms) {
  // A time from before the seek just made would throw everything back for a moment.
  if (!m_seekFlight.Accept(ms)) return;
  SyncInstruments(ms);
  // The first picture is on its way to a pause at the start, or shown there: the slider stays
  // at the start.
  if (m_firstPicture != FirstPicture::None) return;
  const int pos = SliderPosForTime(ms, m_vlcPlayer->GetLength());
  if (!m_seekSlider->IsDragging() && m_seekSlider->value() != pos) m_seekSlider->setValue(pos);
}

void CTarvikDlg::SeekBy(int64_t deltaMs) {
  if (m_videoMountMgr.GetFileCount() == 0) return;
  const int64_t length = m_vlcPlayer->GetLength();
  if (length <= 0) return;
  // Presses in quick succession add up from the seek still on its way.
  int64_t base = m_seekFlight.Target();
  if (base == 0) base = m_llSeekTarget != 0 ? m_llSeekTarget.load() : m_vlcPlayer->GetTime();
  SeekTo(base + deltaMs);
}

void CTarvikDlg::SeekTo(int64_t ms) {
  if (m_videoMountMgr.GetFileCount() == 0) return;
  const int64_t length = m_vlcPlayer->GetLength();
  if (length <= 0) return;
  // 0 means "no seek", so the start of the recording is asked for as its first millisecond.
  const int64_t target = std::clamp<int64_t>(ms, 1, std::max<int64_t>(1, length - 500));
  m_seekSlider->setValue(SliderPosForTime(target, length));
  SyncInstruments(target);
  SeekNow(target);
}
