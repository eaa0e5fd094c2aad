// SPDX-License-Identifier: GPL-3.0-or-later
// CNextRecording: playing on across a recording boundary without a black picture. Before the
// playing recording ends, the next one is opened in a second engine player that draws into a
// surface beneath the shown one, and waits there paused at its start; at the end the session
// hands it the playing role: the surfaces change places and the prepared player goes on, with
// nothing opened anew. The shown surface keeps the last picture of the recording before until
// the next one draws over it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "player/vlceventadapter.h"
#include "player/vlcwrap.h"

class CNextRecording : public QObject, public tarvik::IPlayerEventSink {
 public:
  CNextRecording();
  ~CNextRecording() override;

  // The two surfaces become native children of host (the picture's window in the video host),
  // covering it. Without a host nothing is prepared and CurrentSurface() is 0.
  void SetHost(QWidget* host);
  bool HasHost() const { return !m_host.isNull(); }
  // The native window of the surface the playing engine draws into, shown above the other.
  std::uintptr_t CurrentSurface();
  // Nothing is drawn any more: the host shows through (its own background, the scan count).
  void HideSurfaces();

  // Opens path in the second player on the hidden surface, muted, and pauses it at its start.
  // The second player is made on engine's instance (the playing player's) the first time.
  void Prepare(const tarvik::CVlcWrap& engine, const std::string& path);
  // The recording Prepare was given last, while it is prepared or being prepared.
  const std::string& PreparedPath() const { return m_strPath; }
  // path is open in the second player, paused at its start, ready to go on.
  bool IsReadyFor(const std::string& path) const;
  // The prepared player becomes player (the one that ended becomes the second player, and is
  // stopped a moment later): the callback that heard player's events hears the prepared one's,
  // the prepared surface is shown, and the sound follows player's volume and mute. The caller
  // plays it on.
  void SwitchTo(std::unique_ptr<tarvik::CVlcWrap>& player);
  // Drops what is prepared (the playback went elsewhere).
  void Cancel();
  // Destroys the second player now (see CPlaybackSession::ReleaseEngine).
  void ReleaseEngine();

  // On the engine's threads: the second player's events, posted to this object.
  void PostPlayerMessage(uint32_t msg, uint64_t wParam) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class State { Idle, Opening, Ready, Failed };
  QWidget* Surface(int i) const { return m_surfaces[i].data(); }
  void OnSpareState(int state);

  QPointer<QWidget> m_host;
  QPointer<QWidget> m_surfaces[2];
  int m_iCurrent = 0;  // the shown surface; the other one is the second player's
  State m_state = State::Idle;
  std::string m_strPath;
  // Bumped by every Prepare, Cancel and switch; the second player's events carry the value of
  // their time, so that those of an earlier preparation are dropped.
  std::atomic<uint32_t> m_uSerial{0};
  // The adapter's words; the second player has no seek waiting and no opening guard.
  std::atomic<int64_t> m_llSeekTarget{0};
  std::atomic<int> m_bOpening{0};
  tarvik::CVlcEventAdapter m_adapter;
  std::unique_ptr<tarvik::CVlcWrap> m_spare;  // after the adapter: destroyed before it
};
