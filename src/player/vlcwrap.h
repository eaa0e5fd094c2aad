// SPDX-License-Identifier: GPL-3.0-or-later
// CVlcWrap: the playback engine, a thin wrapper over libvlc loaded at run time. When the library
// or one of its functions is missing every operation is a harmless no-op with a fixed result.
#pragma once

#include <vlc/vlc.h>  // types only: every function is resolved with dlsym

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "player/engineclock.h"

namespace tarvik {

struct VlcApi;
template <typename Signature>
struct VlcFunction;

// Meant to be created once and kept for the life of the process, as the main window does. When the
// last engine instance is released libvlc unloads its plug-ins; loading them again takes static
// TLS that glibc does not give back, and after a few cycles the decoder plug-in no longer loads.
class CVlcWrap {
 public:
  static constexpr const char* kDefaultLibrary = "libvlc.so.5";
  // A read-ahead for Open under which the engine's first report of the playing time comes with
  // the first picture. The engine reports the time only when its reading thread wakes up, at
  // most four times a second; with its default read-ahead of a second the reading is not done
  // in the first wake-up, and the first report comes some 0.4 s after the picture. A read-ahead
  // within the first step of the containers' readers (a quarter of a second of an MP4 or MOV)
  // ends in that wake-up. A media closed while it starts leaves the allocator's per-thread heaps
  // a few MiB larger with this read-ahead (not with the default): it is meant for starts that
  // nothing else may interrupt, as the session's opening guard makes them.
  static constexpr int kQuickStartReadAheadMs = 150;

  // Loads pszLibrary (a bare name is looked for beside the program first, then by the system's
  // library search), creates the engine instance and its media player, sets volume 200.
  explicit CVlcWrap(const char* pszLibrary = kDefaultLibrary);
  // Another media player on engine's instance (its plug-ins, its settings): a player of its own
  // at the cost of its decoder and picture only. mediaOptions go with every media it opens
  // (":no-audio", say). Not loaded when engine is not.
  CVlcWrap(const CVlcWrap& engine, std::vector<std::string> mediaOptions);
  // Releases the media, the player and the instance (the engine joins its threads), then closes
  // the library, which stays mapped until the process ends. An attached event callback must stay
  // valid until this returns.
  ~CVlcWrap();
  CVlcWrap(const CVlcWrap&) = delete;
  CVlcWrap& operator=(const CVlcWrap&) = delete;

  int IsLoaded() const { return m_bLoaded; }
  // What was last requested through Play/Pause/Stop, not what the engine reports.
  int IsPlaying() const { return m_bLoaded ? m_bPlaying : 0; }
  int IsPaused() const { return m_bLoaded ? m_bPaused : 0; }

  // Draws the video into an X11 window (its XID); 0 lets the engine open its own window.
  void SetHwnd(std::uintptr_t hWnd);
  // The callback runs on libvlc's threads. It must not call back into this wrapper or any libvlc
  // function (Stop holds an engine lock while it waits for the callback to return).
  void AttachEvents(libvlc_callback_t pfnCallback, void* pUserData);
  // The attached callback hears no more; it may be attached again, or another one.
  void DetachEvents();
  libvlc_callback_t GetEventCallback() const { return m_pfnEventCallback; }
  void* GetEventUserData() const { return m_pEventUserData; }

  // strPath is UTF-8. Replaces the held media; does not start playback. iReadAheadMs > 0: the
  // engine reads only this far ahead before it starts playing, instead of its default second
  // (kQuickStartReadAheadMs).
  void Open(const std::string& strPath, int iReadAheadMs = 0);
  void Play();
  void Pause();  // the engine toggles pause
  // Pauses or plays on, whatever the engine's state; nothing while nothing has been opened.
  void SetPause(bool pause);
  void Stop();
  // Ends the playback and lets go of the media, keeping the engine's picture surface and sound
  // output for the next Open (a Stop takes them down, and the next start builds them again).
  void Close();

  int GetState() const;       // libvlc_state_t; 0 when not loaded
  int64_t GetLength() const;  // ms; -1 when not loaded
  int64_t GetTime() const;    // ms; -1 when not loaded
  void SetTime(int64_t llTime);
  // Where playback stands, to the millisecond (engineclock.h); GetTime is the engine's own
  // report, which moves in steps of a quarter of a second.
  int64_t GetClock() const { return m_pClock->Now(); }
  const CEngineClock& Clock() const { return *m_pClock; }
  int SetRate(float fRate);  // the engine's result; -1 when not loaded
  float GetRate() const { return m_bLoaded ? m_fRate : 1.0f; }

  void SetVolume(int iVolume);  // 0..100, handed to the engine doubled (0..200)
  int GetVolume() const;        // the engine's 0..200, -1 when unknown
  void SetMute(int bMute);
  int GetMute() const;

  // Writes the current picture at its own size: JPEG for a .jpg/.jpeg path, PNG otherwise.
  // An existing file is replaced only by a complete picture. 0 on success; -1 on failure, with
  // the reason in *pError when given.
  int TakeSnapshot(const std::string& strPath, std::string* pError = nullptr);
  // On-picture text; colour is 0xRRGGBB (a top byte is ignored). 1 when loaded, else 0.
  int SetMarquee(int x, int y, const std::string& strText, int iSize, int iOpacity, uint32_t uColor,
                 int iTimeout, int bEnable);

  unsigned GetVideoWidth() const;
  unsigned GetVideoHeight() const;
  void NextFrame();

 private:
  void Unload();
  // Creates the media player on m_pInstance and hooks up its events; false when it failed.
  bool CreatePlayer();
  static void OnClockEvent(const libvlc_event_t* pEvent, void* pUserData);
  // The function the table member holds. Null when the engine is not loaded, and when the
  // library lacks the function, which is traced with the function's name.
  template <typename R, typename... P>
  auto Find(VlcFunction<R(P...)> VlcApi::*pFunction) const -> R (*)(P...);
  // Calls that function with args when Find gives it; otherwise gives fallback.
  template <typename R, typename... P, typename... A>
  R CallOr(std::type_identity_t<R> fallback, VlcFunction<R(P...)> VlcApi::*pFunction,
           A... args) const;
  // The same for an operation whose result is not needed: true when the function was called.
  template <typename R, typename... P, typename... A>
  bool Call(VlcFunction<R(P...)> VlcApi::*pFunction, A... args) const;

  libvlc_instance_t* m_pInstance = nullptr;
  libvlc_media_player_t* m_pPlayer = nullptr;
  libvlc_media_t* m_pMedia = nullptr;
  libvlc_event_manager_t* m_pEventManager = nullptr;
  void* m_pEventUserData = nullptr;
  libvlc_callback_t m_pfnEventCallback = nullptr;
  void* m_hLibrary = nullptr;
  std::string m_strMediaPath;
  std::string m_strLibrary;  // as given, for another player on the same instance
  std::vector<std::string> m_vecMediaOptions;
  // Fed by the engine's threads through OnClockEvent; made before and released after the player.
  std::unique_ptr<CEngineClock> m_pClock = std::make_unique<CEngineClock>();
  int m_bLoaded = 1;
  int m_bPlaying = 0;
  int m_bPaused = 1;
  int m_iVolume = 200;
  float m_fRate = 1.0f;
  // The functions resolved once after loading, while the engine is loaded; a missing one stays
  // null and is reported by the operation that needs it.
  std::unique_ptr<VlcApi> m_pApi;
};

}  // namespace tarvik
