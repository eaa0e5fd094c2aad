// SPDX-License-Identifier: GPL-3.0-or-later
// CPlaybackSession: playing the library's recordings in the engine, and the only way to it. It
// owns the engine and its event adapter, starts a recording (also at a time in it), plays,
// pauses, stops, changes the rate, volume and sound, seeks and takes snapshots; the engine's
// events are posted to the session itself and taken on the user-interface thread, and every
// playback time is published to the position observers (chart, map, instruments, lamp, slider,
// read-outs: positionsync.h). What else it shows goes through IPlaybackViews.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/channelplayers.h"
#include "app/nextrecording.h"
#include "app/seekflight.h"
#include "core/library/positionsync.h"
#include "player/vlceventadapter.h"
#include "player/vlcwrap.h"

class CVideoMountMgr;

// The window's side of playback, called on the user-interface thread.
class IPlaybackViews {
 public:
  // The picture instead of the background, and back; each does nothing when already so.
  virtual void ShowVideo() = 0;
  virtual void ShowBackground() = 0;
  // Fits the picture to the current recording's size.
  virtual void FitVideo() = 0;
  // The native window the engine draws into, as it is now.
  virtual std::uintptr_t VideoWindow() = 0;

  // kPlayImageSet or kPauseImageSet (playbackrules.h).
  virtual void SetPlayButtonImageSet(int set) = 0;

  // The seek slider as the user holds it, 0..1000 (it follows through its position observer).
  virtual int SliderPos() const = 0;
  virtual bool IsSliderDragging() const = 0;

  // The G-sensor chart's idle look (its cursor follows through its position observer).
  virtual void SetChartIdle(bool idle) = 0;
  // Whether the chart and the map follow the playback times.
  virtual bool IsChartShown() const = 0;
  virtual bool IsMapShown() const = 0;

  // A recording has just been handed to the engine.
  virtual void RecordingOpened() = 0;
  // The engine could not play the recording.
  virtual void ShowPlayerError() = 0;
  // Where the pictures of a moment's other channels go; none: the front picture alone.
  virtual CChannelView* ChannelView() { return nullptr; }

 protected:
  ~IPlaybackViews() = default;
};

class CPlaybackSession : public QObject, public tarvik::IPlayerEventSink {
 public:
  // engineLibrary: the engine's shared library. library and views must outlive the session.
  CPlaybackSession(const char* engineLibrary, CVideoMountMgr& library, IPlaybackViews& views);
  ~CPlaybackSession() override;

  // The engine's state, for reading only (tests and benchmarks look at it).
  const tarvik::CVlcWrap& Player() const { return *m_player; }
  // The player of the moment's other channel, and what it shows (channelplayers.h).
  const CChannelPlayers& Channels() const { return *m_channels; }

  // Loads the engine (until then the session plays nothing), wires its events to the session
  // and sets the normal rate; false when the engine's library could not be loaded.
  bool AttachEngine();
  // Starts the periodic work: the coalesced slider seek and the countdown of a queued start.
  void StartTimers();
  // The window is closing: the engine stops and so does the periodic work.
  void Close();
  // Destroys the engine now; its threads post to the views, which may be going.
  void ReleaseEngine();

  // A view that follows the playback position and the current recording's telemetry, from now
  // on; it must outlive the session or be removed.
  void AddPositionObserver(IPositionObserver* observer) { m_position.AddObserver(observer); }
  void RemovePositionObserver(IPositionObserver* observer) { m_position.RemoveObserver(observer); }
  // The publisher itself, for a caller that publishes a time of its own (tests).
  CPositionSync& Position() { return m_position; }

  // ---- engine events ----
  // On the engine's threads: posts the message to the session, stamped with the current
  // recording's serial.
  void PostPlayerMessage(uint32_t msg, uint64_t wParam) override;
  // On the user-interface thread: one message posted by PostPlayerMessage. False for a message
  // that is not the engine's.
  bool OnEngineMessage(int msg, uint64_t wParam, uint32_t serial);
  bool event(QEvent* event) override;

  // ---- starting recordings ----
  struct StartOptions {
    bool showVideo = true;        // bring the picture up first
    bool pauseLookFirst = false;  // the play button shows "pause" before the engine says so
    bool rateLabel = true;        // show the rate label for a while
  };
  // Selects recording index in the library, loads its telemetry, opens it in the engine and
  // plays it.
  void StartRecording(int index, const StartOptions& options);
  // Recording index starts as a double-click on it in the file list starts it: the playback
  // stops and the recording plays from its start. Nothing happens while a recording is still
  // opening, or for an index the library cannot select.
  void StartFromList(int index);
  // Plays recording index from ms: a seek when it is the one playing, or else the recording
  // started as from the list and sought once its first playback time comes (the engine forgets
  // a seek given while it opens). ms <= 0: from its start. False when nothing was started.
  bool StartRecordingAt(int index, int64_t ms);
  // A seek waiting for the recording just started to play; 0 when none.
  int64_t GetPendingSeek() const { return m_llPendingSeek; }
  // Recording index starts when the countdown (StartTimers) runs out, half a second from now;
  // the library selects it now.
  void QueueStart(int index);
  // A recording is being opened: no other may be started until its first playback time comes
  // (or the guard's time runs out).
  void StartOpeningGuard();
  void EndOpening();
  bool IsOpening() const { return m_bOpening.load() != 0; }

  // ---- commands ----
  void PlayPause();
  void Stop();
  // Stops the engine before another card or file is opened, without the stopped look; what the
  // engine posted before counts no more.
  void Halt();
  // A playing recording pauses while a dialog is up; true when it did, for ResumeAfterDialog.
  bool PauseForDialog();
  void ResumeAfterDialog(bool paused);
  void SetVolume(int volume);  // 0..100
  void SetMute(bool mute);
  // The picture shown now, saved as path (.png or .jpg); false with the reason in error.
  bool SaveSnapshot(const std::string& path, std::string& error);
  // The engine draws into the picture's native window of the moment.
  void RefreshVideoWindow();
  // host: the video host. Playing on, the next recording is prepared on a surface of its own
  // there and switched to at the end without a black picture (CNextRecording); the engine
  // draws into those surfaces from then on.
  void SetVideoHost(QWidget* host);
  void Faster();
  void Slower();
  void SetAutoPlayNext(bool on) { m_bAutoPlayNext = on; }
  bool IsAutoPlayNext() const { return m_bAutoPlayNext; }

  // ---- seeking ----
  void SeekBy(int64_t deltaMs);
  // To a time in the playing recording, held inside it.
  void SeekTo(int64_t ms);
  // The slider has moved: while its thumb is dragged the seeks are coalesced, one per tick of
  // the seek timer; the release seeks at once. fromDrag: the instruments follow the thumb.
  void SeekToSlider(bool fromDrag);
  // A seek carried out by the next tick of the seek timer (held inside the recording); 0 clears
  // a waiting one.
  void SetSeekTarget(int64_t ms);

  // ---- read access ----
  int GetPlayRateIdx() const { return m_iPlayRateIdx; }
  int64_t GetSeekTarget() const { return m_llSeekTarget.load(); }
  int64_t GetSeekInFlight() const { return m_seekFlight.Target(); }
  // Where playback is or is about to be in the current recording: a seek waiting for it to
  // play, on its way or waiting for the timer, or else the playing time; 0 with none.
  int64_t GetPositionMs() const;
  // The playing recording's length as the engine knows it; 0 before it knows.
  int64_t GetLength() const { return m_player->GetLength(); }
  // The current recording is loaded in the engine and playing or paused, with a known length.
  bool IsRunning() const;
  uint32_t GetMediaSerial() const { return m_uMediaSerial.load(); }
  const std::string& GetCurrentFile() const { return m_strCurFile; }
  int GetOpenCountdown() const { return m_nOpenCountdown; }

 private:
  // One step up (+1) or down (-1) the rate table.
  void StepRate(int step);
  // The rate is written over the picture while it is not the normal one.
  void ShowRateLabel();
  // Stop's work; keepPicture: the engine only closes the recording, keeping its picture surface
  // and the picture shown, for a start that follows at once.
  void StopPlayback(bool keepPicture);
  void OpenInEngine(const std::string& path);
  void LoadRecording(int index);
  void PlayStartStep();
  void OnPlayerState(int state);
  void OnPlayerTime(int64_t ms);
  void OnPlayerEnd();
  // Near the end of the playing recording the next one is prepared; at the end it goes on.
  void PrepareNext(int64_t ms);
  bool SwitchToNext(int next);
  std::uintptr_t VideoWindow();
  void OnPlayerError(uint64_t code);
  void ShowFirstPicture();
  // Publishes playback time ms; sliderPos: where the seek slider goes, -1 to leave it.
  void SyncInstruments(int64_t ms, int sliderPos = -1);
  void SeekNow(int64_t target);
  void OnSeekTimer();
  void OnOpenCountdownTimer();
  void OnRateLabelTimer();

  CVideoMountMgr& m_library;
  IPlaybackViews& m_views;
  CPositionSync m_position;  // listens to the library's telemetry

  int m_iPlayRateIdx;
  int m_nRateLabelRepeat = 10;
  bool m_bAutoPlayNext = true;
  std::string m_strCurFile;
  int m_iPendingFile = -1;
  int64_t m_llPendingSeek = 0;  // StartRecordingAt's seek, taken by the first playback time
  int m_nOpenCountdown = 0;
  // A recording shown paused at its first picture. libvlc ignores a pause while the media is
  // still opening, so its first "playing" gives the pause (PausePending); then, until playback
  // goes on, the slider stays at the start whatever time the engine reports (Shown).
  enum class FirstPicture { None, PausePending, Shown };
  FirstPicture m_firstPicture = FirstPicture::None;

  QTimer m_timerRateLabel;      // repeats the rate label while the picture settles
  QTimer m_timerSeek;           // carries out the slider's coalesced seek
  QTimer m_timerOpenCountdown;  // counts down to a queued start
  QTimer m_timerOpening;        // ends the opening guard when no playback time ever comes

  // A seek waiting for the seek timer while the slider's thumb is dragged; read by the engine's
  // threads, which report no time while it is set.
  std::atomic<int64_t> m_llSeekTarget{0};
  // A recording has been handed to the engine and no playback time has come for it yet. Cleared
  // by the engine's threads too.
  std::atomic<int> m_bOpening{0};
  CSeekFlight m_seekFlight;
  // Bumped by every open of a recording in the engine; engine events carry the value of their
  // time, so that an end or time of an earlier recording is recognised and dropped.
  std::atomic<uint32_t> m_uMediaSerial{0};
  tarvik::CVlcEventAdapter m_eventAdapter;
  std::string m_strEngineLibrary;
  std::unique_ptr<tarvik::CVlcWrap> m_player;   // after the adapter: destroyed before it
  std::unique_ptr<CChannelPlayers> m_channels;  // follows m_player: destroyed before it
  std::unique_ptr<CNextRecording> m_next;       // after the player: destroyed before it
};
