// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/channelplayers.h"

#include <cstdlib>

#include "app/appstrings.h"
#include "core/library/videomountmgr.h"
#include "core/trace.h"
#include "stringids.h"

namespace {

// The engine options of a channel player's media. No sound: the front's is the moment's sound.
// At its end the player pauses on its last picture instead of closing it, so that a channel
// shorter than the front shows where it ended while the front plays on. One decoding thread:
// the decoder keeps pictures per thread, and with one thread per core a second 1080p player
// nearly doubled the program's memory; one still decodes a 1080p channel well ahead of time.
const std::vector<std::string> kChannelMediaOptions = {":no-audio", ":play-and-pause",
                                                       ":avcodec-threads=1"};

// A front time within this of the channel's length is past the channel's end.
constexpr int64_t kChannelEndMs = 150;

// The longest correcting seek taken as the lead of the next one.
constexpr int64_t kMaxLeadMs = 300;

QString ChannelTitle(Channel channel) {
  switch (channel) {
    case Channel::Front:
      return Lang(textid::kChannelFront);
    case Channel::Interior:
      return Lang(textid::kChannelInterior);
    case Channel::Rear:
    case Channel::None:
      break;
  }
  return Lang(textid::kChannelRear);
}

bool IsOpen(int state) {
  return state == libvlc_Opening || state == libvlc_Buffering || state == libvlc_Playing ||
         state == libvlc_Paused;
}

}  // namespace

std::optional<ChannelSource> OtherChannelOf(const CVideoMountMgr& library, int index) {
  const std::vector<_IMAGEFILES>& files = library.GetFiles();
  if (index < 0 || index >= static_cast<int>(files.size())) return std::nullopt;
  const _IMAGEFILES& file = files[index];
  if (!file.vecChannels.empty()) {
    const ChannelFile& other = file.vecChannels.front();
    return ChannelSource{other.channel, library.GetChannelPaths(index).front(),
                         QSize(other.info.usWidth, other.info.usHeight)};
  }
  // A file named for its channel whose other files are missing, on a card whose other moments
  // have them: this moment has no picture of the channel they have.
  if (file.channel == Channel::None) return std::nullopt;
  for (const _IMAGEFILES& f : files)
    for (const ChannelFile& c : f.vecChannels)
      if (c.channel != file.channel) return ChannelSource{c.channel, std::string(), QSize()};
  return std::nullopt;
}

CChannelPlayers::CChannelPlayers(const std::unique_ptr<tarvik::CVlcWrap>& front) : m_front(front) {
  m_timerFollow.setInterval(kFollowPeriodMs);
  connect(&m_timerFollow, &QTimer::timeout, this, &CChannelPlayers::Follow);
}

CChannelPlayers::~CChannelPlayers() = default;

void CChannelPlayers::SetView(CChannelView* view) { m_view = view; }

void CChannelPlayers::Open(const std::optional<ChannelSource>& channel) {
  Stop();
  m_source = channel;
  m_bFailed = false;
  ShowChannel();
  // The channel follows the front from now on, also through a stop and a new start.
  if (m_source && !m_source->path.empty())
    m_timerFollow.start();
  else
    m_timerFollow.stop();
}

void CChannelPlayers::ShowChannel() {
  if (!m_view) return;
  m_view->SetNoPictureText(Lang(textid::kNoPicture));
  if (!m_source) {
    m_view->ClearOtherChannel();
    return;
  }
  const bool picture = !m_source->path.empty() && !m_bFailed;
  m_view->SetOtherChannel(ChannelTitle(m_source->channel), picture, m_source->picture);
}

bool CChannelPlayers::ShouldPlay() const {
  return m_view && m_source && !m_source->path.empty() && !m_bFailed && m_view->IsOtherShown() &&
         (m_front->IsPlaying() || IsOpen(m_front->GetState()));
}

// The channel opens where the front is; the engine forgets a seek or a pause given while it
// opens, so Follow brings it to the front's time and state once it plays.
void CChannelPlayers::Start() {
  if (!m_player) {
    m_player = std::make_unique<tarvik::CVlcWrap>(*m_front, kChannelMediaOptions);
    if (!m_player->IsLoaded()) TRACE("channel player: no engine\n");
  }
  m_player->SetHwnd(m_view->OtherWindow());
  m_player->Open(m_source->path);
  m_player->SetRate(m_front->GetRate());
  m_player->Play();
  m_bStarted = true;
  m_bCorrecting = false;
  m_nCorrections = 0;
  m_sinceCorrection.invalidate();
}

void CChannelPlayers::Play() {
  if (!ShouldPlay()) return;
  if (!m_bStarted)
    Start();
  else
    m_player->SetPause(false);
}

void CChannelPlayers::Pause() {
  if (m_bStarted) m_player->SetPause(true);
}

void CChannelPlayers::Stop() {
  if (m_bStarted) m_player->Stop();
  m_bStarted = false;
}

void CChannelPlayers::RefreshWindow() {
  if (m_player && m_view) m_player->SetHwnd(m_view->OtherWindow());
}

void CChannelPlayers::SeekTo(int64_t ms) {
  if (!m_bStarted) return;
  const int64_t length = m_player->GetLength();
  // Past the channel's end it rests on its last picture.
  m_player->SetTime(length > 0 ? std::min(ms, std::max<int64_t>(0, length - 1)) : ms);
  if (m_front->IsPlaying() && (length <= 0 || ms < length - kChannelEndMs))
    m_player->SetPause(false);
  m_sinceCorrection.start();
}

void CChannelPlayers::SetRate(float rate) {
  if (m_bStarted) m_player->SetRate(rate);
}

ShownLarge CChannelPlayers::Large() const {
  if (!m_view) return ShownLarge::Front;
  const ShownLarge large = m_view->Large();
  if (large == ShownLarge::Front || (m_bStarted && m_player->GetState() != libvlc_Error))
    return large;
  // A channel with no picture: its caption is not what a snapshot is for.
  return ShownLarge::Front;
}

void CChannelPlayers::Follow() {
  if (!ShouldPlay()) {
    if (m_bStarted) {
      m_player->Stop();
      m_bStarted = false;
    }
    return;
  }
  if (!m_bStarted) Start();
  const int state = m_player->GetState();
  if (state == libvlc_Error) {
    TRACE("channel player: cannot play %s\n", m_source->path.c_str());
    m_bFailed = true;
    m_player->Stop();
    m_bStarted = false;
    ShowChannel();
    return;
  }
  const int frontState = m_front->GetState();
  const int64_t frontMs = m_front->GetClock();
  const int64_t length = m_player->GetLength();
  const bool pastEnd = length > 0 && frontMs >= length - kChannelEndMs;
  // The front's state, which the session's own calls may have missed (a pause while opening).
  if (frontState == libvlc_Playing && state == libvlc_Paused && !pastEnd) m_player->SetPause(false);
  if (frontState == libvlc_Paused && state == libvlc_Playing) m_player->SetPause(true);
  if (state != libvlc_Playing && state != libvlc_Paused) return;
  if (length <= 0 || m_front->Clock().IsSeeking() || m_player->Clock().IsSeeking()) return;
  if (m_bCorrecting) {
    // The correcting seek landed this long after it was given, while the front played on.
    m_bCorrecting = false;
    const int64_t took = m_player->Clock().LastSeekMs();
    if (took >= 0) m_leadMs = std::min(took, kMaxLeadMs);
  }
  if (pastEnd || frontState != state) return;
  const int64_t drift = m_player->GetClock() - frontMs;
  if (std::llabs(drift) <= kCorrectDriftMs) return;
  if (m_sinceCorrection.isValid() && m_sinceCorrection.elapsed() < kCorrectionPeriodMs) return;
  const bool playing = frontState == libvlc_Playing;
  const int64_t lead = playing ? static_cast<int64_t>(m_leadMs * m_front->GetRate()) : 0;
  TRACE("channel player: %lld ms off the front, sought to %lld\n", static_cast<long long>(drift),
        static_cast<long long>(frontMs + lead));
  m_player->SetTime(std::min(frontMs + lead, length - 1));
  m_bCorrecting = playing;
  ++m_nCorrections;
  m_sinceCorrection.start();
}
