// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/playbacksession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <utility>

#include "app/channelsnapshot.h"
#include "app/playbackrules.h"
#include "core/library/videomountmgr.h"
#include "core/trace.h"
#include "widgets/customevents.h"

namespace {

constexpr int kRateLabelPeriodMs = 300;  // the rate label is given again this often ...
constexpr int kRateLabelRepeats = 10;    // ... this many times after a start
constexpr int kSeekPeriodMs = 500;       // one coalesced seek of a dragged thumb per period
// A queued start: kOpenCountdownTicks ticks of kOpenCountdownPeriodMs, half a second.
constexpr int kOpenCountdownPeriodMs = 100;
constexpr int kOpenCountdownTicks = 5;
// A recording that gives no playback time within this long no longer holds other starts back.
constexpr int kOpeningGuardMs = 100000;

}  // namespace

CPlaybackSession::CPlaybackSession(const char* engineLibrary, CVideoMountMgr& library,
                                   IPlaybackViews& views)
    : m_library(library),
      m_views(views),
      m_position(library),
      m_iPlayRateIdx(kDefaultPlayRateIdx),
      m_eventAdapter(*this, m_llSeekTarget, m_bOpening),
      m_strEngineLibrary(engineLibrary ? engineLibrary : ""),
      // Until AttachEngine: a stand-in that loads nothing and does nothing.
      m_player(std::make_unique<tarvik::CVlcWrap>("")),
      m_channels(std::make_unique<CChannelPlayers>(m_player)),
      m_next(std::make_unique<CNextRecording>()) {
  m_timerRateLabel.setInterval(kRateLabelPeriodMs);
  m_timerSeek.setInterval(kSeekPeriodMs);
  m_timerOpenCountdown.setInterval(kOpenCountdownPeriodMs);
  m_timerOpening.setInterval(kOpeningGuardMs);
  connect(&m_timerRateLabel, &QTimer::timeout, this, &CPlaybackSession::OnRateLabelTimer);
  connect(&m_timerSeek, &QTimer::timeout, this, &CPlaybackSession::OnSeekTimer);
  connect(&m_timerOpenCountdown, &QTimer::timeout, this, &CPlaybackSession::OnOpenCountdownTimer);
  connect(&m_timerOpening, &QTimer::timeout, this, &CPlaybackSession::EndOpening);
}

CPlaybackSession::~CPlaybackSession() { ReleaseEngine(); }

bool CPlaybackSession::AttachEngine() {
  if (!m_player->IsLoaded())
    m_player = std::make_unique<tarvik::CVlcWrap>(m_strEngineLibrary.c_str());
  if (!m_player->IsLoaded()) return false;
  m_player->AttachEvents(&tarvik::CVlcEventAdapter::OnVlcEvent, &m_eventAdapter);
  m_iPlayRateIdx = kDefaultPlayRateIdx;
  m_player->SetRate(1.0f);
  return true;
}

void CPlaybackSession::StartTimers() {
  m_timerSeek.start();
  m_timerOpenCountdown.start();
}

void CPlaybackSession::Close() {
  if (m_channels) m_channels->Stop();
  if (m_player) m_player->Stop();
  m_timerSeek.stop();
  m_timerOpenCountdown.stop();
}

void CPlaybackSession::ReleaseEngine() {
  // No periodic work once the engine is gone: most of it talks to the engine.
  m_timerRateLabel.stop();
  m_timerSeek.stop();
  m_timerOpenCountdown.stop();
  m_timerOpening.stop();
  m_next->ReleaseEngine();
  m_channels.reset();
  m_player.reset();
}

// ---- engine events ----

void CPlaybackSession::PostPlayerMessage(uint32_t msg, uint64_t wParam) {
  QCoreApplication::postEvent(this,
                              new CTarvikEvent(static_cast<int>(msg), static_cast<intptr_t>(wParam),
                                               static_cast<intptr_t>(m_uMediaSerial.load())));
}

bool CPlaybackSession::event(QEvent* e) {
  const int type = static_cast<int>(e->type());
  if (type >= kFirstEngineMessage && type <= kLastEngineMessage) {
    const auto* te = static_cast<CTarvikEvent*>(e);
    if (OnEngineMessage(type, static_cast<uint64_t>(te->wParam()),
                        static_cast<uint32_t>(te->lParam())))
      return true;
  }
  return QObject::event(e);
}

bool CPlaybackSession::OnEngineMessage(int msg, uint64_t wParam, uint32_t serial) {
  // A state, time or end of a playback that has since been stopped or replaced says nothing
  // about now: a late end of an earlier recording must not skip the one just chosen, and only
  // the recording shown paused at its start may be paused by its "playing".
  const bool current = serial == m_uMediaSerial.load();
  switch (msg) {
    case WM_PLAYER_ERROR:
      OnPlayerError(wParam);
      return true;
    case WM_GPS_NOFIX:
      m_position.PublishNoFix();
      return true;
    case WM_PLAYER_STATE:
      if (current) OnPlayerState(static_cast<int>(wParam));
      return true;
    case WM_PLAYER_TIME:
      if (current) OnPlayerTime(static_cast<int64_t>(wParam));
      return true;
    case WM_PLAYER_END:
      if (current) OnPlayerEnd();
      return true;
    default:
      return false;
  }
}

void CPlaybackSession::OnPlayerError(uint64_t code) {
  // Nothing will report a time for this recording any more.
  EndOpening();
  if (code == 1) m_views.ShowPlayerError();
}

void CPlaybackSession::OnPlayerState(int state) {
  if (state == libvlc_Playing && m_firstPicture == FirstPicture::PausePending) {
    // The recording shown paused at its start: libvlc ignored the pause while it was opening.
    // By the time the pause is taken the engine may have gone a little way, or have drawn no
    // picture of this recording yet (the host would keep the last one of the recording before):
    // the seek back to the start makes it draw the first one, paused.
    m_firstPicture = FirstPicture::Shown;
    m_player->Pause();
    m_player->SetTime(0);
    m_channels->Pause();
    m_channels->SeekTo(0);
    // The views show the start again: the engine's "no fix" of its opening came after they
    // were first told, and no playback time may follow the pause to light the lamp.
    SyncInstruments(0, 0);
    m_views.SetPlayButtonImageSet(kPlayImageSet);
    return;
  }
  // A late "playing" of the first picture's start must not show "pause" on the button.
  if (m_firstPicture == FirstPicture::Shown && state == libvlc_Playing) return;
  const int set = PlayImageSetForState(state);
  if (set >= 0) m_views.SetPlayButtonImageSet(set);
}

void CPlaybackSession::OnPlayerTime(int64_t ms) {
  // A time from before the seek just made would throw everything back for a moment.
  if (!m_seekFlight.Accept(ms)) return;
  // The recording StartRecordingAt started plays: now the engine takes the seek.
  if (m_llPendingSeek > 0 && ms > 0 && m_player->GetLength() > 0) {
    SeekTo(std::exchange(m_llPendingSeek, 0));
    return;
  }
  // The first picture is on its way to a pause at the start, or shown there: the slider stays
  // at the start. A thumb the user drags stays under the pointer.
  const bool sliderFollows = m_firstPicture == FirstPicture::None && !m_views.IsSliderDragging();
  SyncInstruments(ms, sliderFollows ? SliderPosForTime(ms, m_player->GetLength()) : -1);
  PrepareNext(ms);
}

void CPlaybackSession::OnPlayerEnd() {
  if (!m_bAutoPlayNext) {
    m_next->Cancel();  // prepared before playing on was switched off
    m_channels->Stop();
    m_player->Stop();
    ShowFirstPicture();
    return;
  }
  const int next = m_library.GetNextFile();
  if (next != -1 && SwitchToNext(next)) return;
  if (next == -1) {
    // The last one: back to the first recording, shown paused at its start.
    m_channels->Stop();
    m_player->Stop();
    LoadRecording(0);
    ShowFirstPicture();
    return;
  }
  StartRecording(next, StartOptions{.showVideo = false});
}

void CPlaybackSession::PrepareNext(int64_t ms) {
  // A few seconds before the end: enough for the second player to open the recording and
  // show its first picture, and no second decoder running for most of the recording.
  constexpr int64_t kPrepareAheadMs = 3000;
  const int64_t length = m_player->GetLength();
  if (!m_bAutoPlayNext || !m_next->HasHost() || m_llPendingSeek > 0 || length <= 0 ||
      length - ms > kPrepareAheadMs)
    return;
  const int next = m_library.GetNextFile();
  if (next == -1) return;
  const std::string path = m_library.GetFilePath(next);
  if (m_next->PreparedPath() != path) m_next->Prepare(*m_player, path);
}

bool CPlaybackSession::SwitchToNext(int next) {
  const std::string path = m_library.GetFilePath(next);
  if (!m_next->IsReadyFor(path)) return false;
  m_next->SwitchTo(m_player);
  // What StartRecording does, but the recording is open and shown already.
  ++m_uMediaSerial;
  m_firstPicture = FirstPicture::None;
  m_seekFlight.Clear();
  m_llPendingSeek = 0;
  m_llSeekTarget = 0;
  m_strCurFile = path;
  m_library.SelectFile(next);
  m_library.LoadFileData(next);
  m_views.RecordingOpened();
  // The other channel is not prepared ahead: it opens now and follows the front's clock.
  m_channels->SetView(m_views.ChannelView());
  m_channels->Open(OtherChannelOf(m_library, next));
  m_views.FitVideo();
  m_player->SetRate(static_cast<float>(kPlayRates[m_iPlayRateIdx].dblRate));
  m_channels->SetRate(m_player->GetRate());
  m_player->Play();
  m_channels->Play();
  PlayStartStep();
  return true;
}

void CPlaybackSession::ShowFirstPicture() {
  // libvlc ignores a pause while the media is still opening: the pause is given when the media
  // first reports playing (OnPlayerState).
  m_player->Play();
  m_channels->Play();
  m_firstPicture = FirstPicture::PausePending;
  // The views show the start at once: its first fix, or no fix when it has none there.
  SyncInstruments(0, 0);
}

void CPlaybackSession::SyncInstruments(int64_t ms, int sliderPos) {
  m_position.SyncToTime(ms, m_views.IsChartShown(), m_views.IsMapShown(), sliderPos);
}

// ---- starting recordings ----

std::uintptr_t CPlaybackSession::VideoWindow() {
  return m_next->HasHost() ? m_next->CurrentSurface() : m_views.VideoWindow();
}

void CPlaybackSession::OpenInEngine(const std::string& path) {
  // Another recording than the one prepared, or the prepared one from elsewhere than its end.
  m_next->Cancel();
  // Every event the engine posts from now on belongs to this recording.
  ++m_uMediaSerial;
  m_firstPicture = FirstPicture::None;
  m_seekFlight.Clear();
  m_llPendingSeek = 0;
  m_strCurFile = path;
  // Qt re-creates the window's native windows when it first hosts the map's page; the engine
  // must always get the video host's window of the moment.
  m_player->SetHwnd(VideoWindow());
  // A start the opening guard holds others back from is not closed again while it starts: it
  // may read ahead little, which brings its first playback time with its first picture.
  m_player->Open(path, IsOpening() ? tarvik::CVlcWrap::kQuickStartReadAheadMs : 0);
  m_views.RecordingOpened();
}

void CPlaybackSession::LoadRecording(int index) {
  m_library.SelectFile(index);
  m_library.LoadFileData(index);
  OpenInEngine(m_library.GetFilePath(index));
  m_channels->SetView(m_views.ChannelView());
  m_channels->Open(OtherChannelOf(m_library, index));
  m_views.FitVideo();
}

void CPlaybackSession::StartRecording(int index, const StartOptions& options) {
  if (options.showVideo) m_views.ShowVideo();
  LoadRecording(index);
  if (options.pauseLookFirst) m_views.SetPlayButtonImageSet(kPauseImageSet);
  m_player->Play();
  m_channels->Play();
  if (options.rateLabel) PlayStartStep();
}

void CPlaybackSession::StartFromList(int index) {
  if (IsOpening() || index == -1) return;
  // The playing recording is closed rather than stopped: a stop would also take down the
  // engine's picture surface, which the next start would build again (a tenth of the way to
  // its first picture), and the window would flash its background between the two. The
  // last picture stays until the new recording's first.
  StopPlayback(true);
  if (!m_library.SelectFile(index)) {
    Stop();
    return;
  }
  StartOpeningGuard();
  StartRecording(index, {});
}

bool CPlaybackSession::StartRecordingAt(int index, int64_t ms) {
  if (index < 0 || index >= m_library.GetFileCount()) return false;
  if (m_llPendingSeek == 0 && !IsOpening() && IsRunning() && m_library.GetCurrentFile() == index) {
    SeekTo(ms);
    return true;
  }
  if (IsOpening()) return false;
  StartFromList(index);
  if (m_library.GetCurrentFile() != index) return false;
  m_llPendingSeek = std::max<int64_t>(0, ms);
  return true;
}

bool CPlaybackSession::IsRunning() const {
  const int state = m_player->GetState();
  return (state == libvlc_Playing || state == libvlc_Paused) && m_player->GetLength() > 0;
}

int64_t CPlaybackSession::GetPositionMs() const {
  if (m_llPendingSeek > 0) return m_llPendingSeek;
  if (const int64_t flight = m_seekFlight.Target(); flight != 0) return flight;
  if (const int64_t target = m_llSeekTarget.load(); target != 0) return target;
  return std::max<int64_t>(0, m_player->GetTime());
}

void CPlaybackSession::QueueStart(int index) {
  m_iPendingFile = index;
  m_nOpenCountdown = kOpenCountdownTicks;
  // Chosen at once, so that what shows the recording's trip (the map's route) need not wait
  // for the countdown.
  m_library.SelectFile(index);
}

void CPlaybackSession::OnOpenCountdownTimer() {
  if (m_nOpenCountdown == 0 || m_nOpenCountdown == -1) return;
  --m_nOpenCountdown;
  if (m_nOpenCountdown == 0 && m_iPendingFile != -1) StartRecording(m_iPendingFile, {});
}

void CPlaybackSession::StartOpeningGuard() {
  // Without an engine no time will ever clear the flag.
  if (!m_player->IsLoaded()) return;
  m_bOpening = 1;
  m_timerOpening.start();
}

void CPlaybackSession::EndOpening() {
  m_bOpening = 0;
  m_timerOpening.stop();
}

// ---- commands ----

void CPlaybackSession::PlayPause() {
  m_llSeekTarget = 0;
  m_views.SetChartIdle(false);
  if (m_library.GetFileCount() == 0) {
    m_views.SetPlayButtonImageSet(kPlayImageSet);
    return;
  }
  if (m_player->IsPlaying()) {
    m_player->Pause();
    m_channels->Pause();
  } else {
    m_firstPicture = FirstPicture::None;
    m_views.ShowVideo();
    m_player->Play();
    m_channels->Play();
    PlayStartStep();
  }
  TRACE("STATUS %d\n", m_player->GetState());
}

void CPlaybackSession::Stop() { StopPlayback(false); }

void CPlaybackSession::StopPlayback(bool keepPicture) {
  m_llSeekTarget = 0;
  m_llPendingSeek = 0;
  m_firstPicture = FirstPicture::None;
  m_views.SetPlayButtonImageSet(kPlayImageSet);
  m_next->Cancel();
  m_channels->Stop();
  // Either returns once the engine's playback has ended.
  if (keepPicture) {
    m_player->Close();
  } else {
    m_player->Stop();
    m_next->HideSurfaces();
  }
  // What the engine posted before it stopped (a "playing", a time) must not undo what follows.
  ++m_uMediaSerial;
  m_seekFlight.Clear();
  m_iPlayRateIdx = kDefaultPlayRateIdx;
  m_player->SetRate(1.0f);
  // Nothing plays: the instruments no longer show the last recording's speed and heading.
  m_position.PublishStopped();
  if (!keepPicture) m_views.ShowBackground();
  TRACE("STATUS %d\n", m_player->GetState());
}

void CPlaybackSession::Halt() {
  m_llSeekTarget = 0;
  m_llPendingSeek = 0;
  m_firstPicture = FirstPicture::None;
  m_next->Cancel();
  m_channels->Stop();
  m_player->Stop();
  m_next->HideSurfaces();
  ++m_uMediaSerial;
  m_seekFlight.Clear();
}

bool CPlaybackSession::PauseForDialog() {
  // Stopped playback stays stopped: only a playing recording is paused, and resumed after.
  if (!m_player->IsPlaying() || m_player->IsPaused()) return false;
  m_player->Pause();
  m_channels->Pause();
  return true;
}

void CPlaybackSession::ResumeAfterDialog(bool paused) {
  if (!paused) return;
  m_player->Play();
  m_channels->Play();
}

void CPlaybackSession::SetVolume(int volume) { m_player->SetVolume(volume); }

void CPlaybackSession::SetMute(bool mute) { m_player->SetMute(mute ? 1 : 0); }

bool CPlaybackSession::SaveSnapshot(const std::string& path, std::string& error) {
  // The engine waits only half a second for a picture to save; on a busy machine it can miss
  // one, and the user would find no file. It is asked again for up to three seconds.
  constexpr int kSnapshotPatienceMs = 3000;
  const auto take = [&](tarvik::CVlcWrap& player, const std::string& to) {
    QElapsedTimer asking;
    asking.start();
    int result = player.TakeSnapshot(to, &error);
    while (result != 0 && asking.elapsed() < kSnapshotPatienceMs)
      result = player.TakeSnapshot(to, &error);
    return result == 0;
  };
  // The picture shown large, or both when they are side by side.
  switch (m_channels->Large()) {
    case ShownLarge::Front:
      break;
    case ShownLarge::Other:
      return take(*m_channels->Player(), path);
    case ShownLarge::Both:
      return SaveSideBySide(path, error, [&](bool other, const std::string& to) {
        return take(other ? *m_channels->Player() : *m_player, to);
      });
  }
  return take(*m_player, path);
}

void CPlaybackSession::RefreshVideoWindow() {
  m_player->SetHwnd(VideoWindow());
  m_channels->RefreshWindow();
}

void CPlaybackSession::SetVideoHost(QWidget* host) {
  // The surfaces go inside the window the picture has in the host (the front channel's), so
  // that what the host shows over that picture (the other channel's) stays over them.
  QWidget* picture = host ? QWidget::find(static_cast<WId>(m_views.VideoWindow())) : nullptr;
  m_next->SetHost(picture ? picture : host);
  RefreshVideoWindow();
}

void CPlaybackSession::Faster() { StepRate(+1); }

void CPlaybackSession::Slower() { StepRate(-1); }

void CPlaybackSession::StepRate(int step) {
  m_iPlayRateIdx = StepPlayRate(m_iPlayRateIdx, step);
  m_player->SetRate(static_cast<float>(kPlayRates[m_iPlayRateIdx].dblRate));
  m_channels->SetRate(m_player->GetRate());
  ShowRateLabel();
}

// The rate is written over the picture while it is not the normal one.
void CPlaybackSession::ShowRateLabel() {
  TRACE("m_iPlayRateIdx %d\n", m_iPlayRateIdx);
  const PlayRate& rate = kPlayRates[m_iPlayRateIdx];
  const int enable = rate.dblRate == 1.0 ? 0 : 1;
  int width = 0;
  int height = 0;
  if (m_library.GetResolution(width, height) == 0) height = 0;
  m_player->SetMarquee(0, 0, rate.pszLabel, RateLabelSize(height), 255, 0xff00ff00, -1, enable);
}

// The engine drops the label while a recording starts; it is given again for a few seconds.
void CPlaybackSession::PlayStartStep() {
  ShowRateLabel();
  m_nRateLabelRepeat = kRateLabelRepeats;
  m_timerRateLabel.start();
}

void CPlaybackSession::OnRateLabelTimer() {
  ShowRateLabel();
  if (m_nRateLabelRepeat > 0)
    --m_nRateLabelRepeat;
  else
    m_timerRateLabel.stop();
}

// ---- seeking ----

void CPlaybackSession::SeekBy(int64_t deltaMs) {
  if (m_library.GetFileCount() == 0) return;
  const int64_t length = m_player->GetLength();
  if (length <= 0) return;
  // Presses in quick succession add up from the seek still on its way.
  int64_t base = m_seekFlight.Target();
  if (base == 0) base = m_llSeekTarget != 0 ? m_llSeekTarget.load() : m_player->GetTime();
  SeekTo(base + deltaMs);
}

void CPlaybackSession::SeekTo(int64_t ms) {
  if (m_library.GetFileCount() == 0) return;
  const int64_t length = m_player->GetLength();
  if (length <= 0) return;
  // 0 means "no seek", so the start of the recording is asked for as its first millisecond.
  const int64_t target =
      std::clamp<int64_t>(ms, 1, std::max<int64_t>(1, length - kSeekEndMarginMs));
  SyncInstruments(target, SliderPosForTime(target, length));
  SeekNow(target);
}

void CPlaybackSession::SeekToSlider(bool fromDrag) {
  const int64_t length = m_player->GetLength();
  const int pos = m_views.SliderPos();
  const int64_t target = SeekTargetForPos(length, pos);
  TRACE("m_vlcPlayer.SetTime %d \n", pos);
  // The map, chart and instruments follow the thumb.
  if (fromDrag) SyncInstruments(target);
  if (m_views.IsSliderDragging())
    m_llSeekTarget = target;
  else
    SeekNow(target);
}

void CPlaybackSession::SetSeekTarget(int64_t ms) {
  m_llSeekTarget =
      std::min<int64_t>(ms, std::max<int64_t>(1, m_player->GetLength() - kSeekEndMarginMs));
}

void CPlaybackSession::OnSeekTimer() {
  const int64_t target = m_llSeekTarget.load();
  if (target != 0) SeekNow(target);
}

// 0 stands for "no seek".
void CPlaybackSession::SeekNow(int64_t target) {
  m_llSeekTarget = 0;
  if (target == 0) return;
  m_firstPicture = FirstPicture::None;
  m_player->SetTime(target);
  m_channels->SeekTo(target);
  m_position.DrawDrivenPath(static_cast<uint32_t>(target));
  m_seekFlight.Start(target);
}
