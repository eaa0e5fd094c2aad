// SPDX-License-Identifier: GPL-3.0-or-later
// CChannelPlayers: the other channel of the playing moment (the rear camera's file, else the
// interior's), played by an engine player of its own beside the session's front player: without
// sound, started, paused, sought, rated and stopped with the front, its clock kept on the
// front's. The playback session owns it and tells it what it does to the front player; the
// channel's picture goes to the video host's channel view (widgets/channelview.h).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSize>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/library/filenaming.h"
#include "player/vlcwrap.h"
#include "widgets/channelview.h"

class CVideoMountMgr;

// The other channel of a listed recording.
struct ChannelSource {
  Channel channel = Channel::None;
  std::string path;  // empty: this moment has no file of the channel
  QSize picture;     // as the library read it; empty when unknown
};

// The channel the window shows beside recording index: the first of its other channels; for a
// recording of a front-and-rear camera whose other file is missing, the channel the card's other
// moments have (the rear when none has any), without a file. None for a recording of a camera
// with one channel.
std::optional<ChannelSource> OtherChannelOf(const CVideoMountMgr& library, int index);

class CChannelPlayers : public QObject {
 public:
  // front: the session's player, whose clock the channel follows; the session may hand the
  // playing role to another player (the one prepared for playing on), so it is followed through
  // the session's pointer, which outlives this object.
  explicit CChannelPlayers(const std::unique_ptr<tarvik::CVlcWrap>& front);
  ~CChannelPlayers() override;

  // The view of the moment (the video host's, or none); the session hands it over at each open.
  void SetView(CChannelView* view);
  // The front player has just opened a recording; channel: its other channel, if any.
  void Open(const std::optional<ChannelSource>& channel);

  // What the session does to the front player.
  void Play();
  void Pause();
  void Stop();
  void SeekTo(int64_t ms);
  void SetRate(float rate);
  // The engine draws into the channel's native window of the moment (from its next picture).
  void RefreshWindow();

  // The picture a snapshot takes now: the channel's only while its player shows it.
  ShownLarge Large() const;
  // The channel's player; null before the first moment with another channel.
  const tarvik::CVlcWrap* Player() const { return m_player.get(); }
  tarvik::CVlcWrap* Player() { return m_player.get(); }
  // The channel plays (or rests paused) in its own player now.
  bool IsStarted() const { return m_bStarted; }

  // The channels stay within kMaxDriftMs of each other: a drift above kCorrectDriftMs is
  // corrected by a seek, at most once per kCorrectionPeriodMs, before it grows past the bound.
  static constexpr int64_t kMaxDriftMs = 80;
  static constexpr int64_t kCorrectDriftMs = 60;
  static constexpr int kCorrectionPeriodMs = 1000;
  // How many drifts were corrected since the channel opened.
  int Corrections() const { return m_nCorrections; }
  static constexpr int kFollowPeriodMs = 100;

 private:
  bool ShouldPlay() const;
  void Start();
  void Follow();
  void ShowChannel();

  const std::unique_ptr<tarvik::CVlcWrap>& m_front;
  CChannelView* m_view = nullptr;
  std::unique_ptr<tarvik::CVlcWrap> m_player;
  std::optional<ChannelSource> m_source;
  bool m_bStarted = false;
  bool m_bFailed = false;  // the engine could not play the channel's file
  // How far ahead of the front's clock a correcting seek aims: what the last one took to land.
  int64_t m_leadMs = 60;
  bool m_bCorrecting = false;
  int m_nCorrections = 0;
  QElapsedTimer m_sinceCorrection;
  QTimer m_timerFollow;
};
