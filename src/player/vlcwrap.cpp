// SPDX-License-Identifier: GPL-3.0-or-later
#include "player/vlcwrap.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/settings/appsetting.h"
#include "core/trace.h"
#include "player/snapshotjpeg.h"
#include "stringids.h"

// The table names two functions libvlc marks deprecated; they are still exported and are what the
// wrapper offers.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace tarvik {

// One libvlc function: the name it is exported under and its address in the loaded library,
// null when the library lacks it.
template <typename R, typename... P>
struct VlcFunction<R(P...)> {
  VlcFunction(void* hLibrary, const char* name)
      : pszName(name), pfn(reinterpret_cast<R (*)(P...)>(dlsym(hLibrary, name))) {}
  const char* pszName;
  R (*pfn)(P...);
};

// Every libvlc function the wrapper uses, resolved once from the loaded library. Each member is
// named after its function and looked up under that name, written once.
struct VlcApi {
  void* hLibrary;
#define TARVIK_VLC_FUNCTION(name) \
  VlcFunction<decltype(::name)> name { hLibrary, #name }
  TARVIK_VLC_FUNCTION(libvlc_new);
  TARVIK_VLC_FUNCTION(libvlc_release);
  TARVIK_VLC_FUNCTION(libvlc_retain);
  TARVIK_VLC_FUNCTION(libvlc_log_set);
  TARVIK_VLC_FUNCTION(libvlc_log_get_context);
  TARVIK_VLC_FUNCTION(libvlc_log_get_object);
  TARVIK_VLC_FUNCTION(libvlc_media_player_new);
  TARVIK_VLC_FUNCTION(libvlc_media_player_release);
  TARVIK_VLC_FUNCTION(libvlc_media_player_event_manager);
  TARVIK_VLC_FUNCTION(libvlc_event_attach);
  TARVIK_VLC_FUNCTION(libvlc_event_detach);
  TARVIK_VLC_FUNCTION(libvlc_media_player_set_xwindow);
  TARVIK_VLC_FUNCTION(libvlc_media_new_path);
  TARVIK_VLC_FUNCTION(libvlc_media_add_option);
  TARVIK_VLC_FUNCTION(libvlc_media_release);
  TARVIK_VLC_FUNCTION(libvlc_media_player_set_media);
  TARVIK_VLC_FUNCTION(libvlc_video_set_key_input);
  TARVIK_VLC_FUNCTION(libvlc_video_set_mouse_input);
  TARVIK_VLC_FUNCTION(libvlc_media_player_play);
  TARVIK_VLC_FUNCTION(libvlc_media_player_pause);
  TARVIK_VLC_FUNCTION(libvlc_media_player_set_pause);
  TARVIK_VLC_FUNCTION(libvlc_media_player_stop);
  TARVIK_VLC_FUNCTION(libvlc_media_player_get_state);
  TARVIK_VLC_FUNCTION(libvlc_media_player_get_length);
  TARVIK_VLC_FUNCTION(libvlc_media_player_get_time);
  TARVIK_VLC_FUNCTION(libvlc_media_player_set_time);
  TARVIK_VLC_FUNCTION(libvlc_media_player_set_rate);
  TARVIK_VLC_FUNCTION(libvlc_media_player_next_frame);
  TARVIK_VLC_FUNCTION(libvlc_audio_set_volume);
  TARVIK_VLC_FUNCTION(libvlc_audio_get_volume);
  TARVIK_VLC_FUNCTION(libvlc_audio_set_mute);
  TARVIK_VLC_FUNCTION(libvlc_audio_get_mute);
  TARVIK_VLC_FUNCTION(libvlc_video_take_snapshot);
  TARVIK_VLC_FUNCTION(libvlc_video_set_marquee_string);
  TARVIK_VLC_FUNCTION(libvlc_video_set_marquee_int);
  TARVIK_VLC_FUNCTION(libvlc_video_get_width);
  TARVIK_VLC_FUNCTION(libvlc_video_get_height);
#undef TARVIK_VLC_FUNCTION
};

namespace {

// A bare library name is looked for beside the program first, as the program may ship its own
// engine; then the system's search (which never looks in the current directory) is used.
//
// RTLD_NODELETE: once loaded, the engine stays mapped for the life of the process. Loading it again
// after an unload re-runs its initialisation and takes static TLS that glibc cannot give back.
void* LoadEngineLibrary(const char* pszLibrary) {
  const int flags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
  std::string name = pszLibrary ? pszLibrary : "";
  if (name.empty()) return nullptr;
  if (name.find('/') != std::string::npos) return dlopen(name.c_str(), flags);

  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    std::filesystem::path beside = self.parent_path() / name;
    if (std::filesystem::is_regular_file(beside, ec)) {
      if (void* h = dlopen(beside.c_str(), flags)) return h;
    }
  }
  return dlopen(name.c_str(), flags);
}

// The engine's messages: to the trace, never to the terminal. The engine says every failure
// to open a sound device, many times a second while a recording with sound plays on a machine
// that has none; the user hears of it once, on the standard error, and the trace holds the
// first failure in full and then a count now and then.
constexpr char kNoSoundOutput[] = "failed to create audio output";
std::atomic<bool> g_saidNoSoundDevice{false};
std::atomic<unsigned> g_soundFailuresSinceSaid{0};
void (*g_logGetContext)(const libvlc_log_t*, const char**, const char**, unsigned*) = nullptr;
void (*g_logGetObject)(const libvlc_log_t*, const char**, const char**, uintptr_t*) = nullptr;

bool FromTheSoundOutput(const libvlc_log_t* context) {
  const char* type = nullptr;
  if (g_logGetObject) g_logGetObject(context, &type, nullptr, nullptr);
  return type && std::strcmp(type, "audio output") == 0;
}

void OnEngineMessage(void*, int level, const libvlc_log_t* context, const char* format,
                     va_list args) {
  const bool noSoundOutput = level >= LIBVLC_ERROR && std::strcmp(format, kNoSoundOutput) == 0;
  if (noSoundOutput && !g_saidNoSoundDevice.exchange(true)) {
    std::fputs("tarvik: no sound device could be opened; playing without sound\n", stderr);
  } else if (g_saidNoSoundDevice && (noSoundOutput || FromTheSoundOutput(context))) {
    if (noSoundOutput && ++g_soundFailuresSinceSaid % 100 == 0)
      TRACE("libvlc: still no sound device, %u more attempts\n", g_soundFailuresSinceSaid.load());
    return;
  }
  // The engine's debug messages (thousands a minute) would bury the program's own trace.
  if (level < LIBVLC_NOTICE || !TraceEnabled()) return;
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  const char* module = nullptr;
  if (g_logGetContext) g_logGetContext(context, &module, nullptr, nullptr);
  const char* kind = level >= LIBVLC_ERROR     ? "error"
                     : level >= LIBVLC_WARNING ? "warning"
                                               : "notice";
  TRACE("libvlc %s %s: %s\n", module ? module : "-", kind, text);
}

// The sound library the engine's audio output uses prints its own errors on the standard
// error (a dozen lines for each failed open of a device); they go to the trace as well. Set
// once for the process, before the engine first opens a device.
void OnSoundLibraryError(const char* file, int line, const char* function, int, const char* format,
                         ...) {
  if (g_saidNoSoundDevice || !TraceEnabled()) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  TRACE("sound library %s:%d (%s): %s\n", file ? file : "-", line, function ? function : "-", text);
}

void QuietSoundLibrary() {
  static const bool done = [] {
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) return true;  // no such library: nothing prints
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto* setHandler =
        reinterpret_cast<int (*)(Handler)>(dlsym(library, "snd_lib_error_set_handler"));
    if (setHandler) setHandler(&OnSoundLibraryError);
    return true;
  }();
  (void)done;
}

}  // namespace

namespace {

// The player events an attached callback hears.
constexpr int kPlayerEvents[] = {
    libvlc_MediaPlayerPositionChanged, libvlc_MediaPlayerSeekableChanged,
    libvlc_MediaPlayerTimeChanged,     libvlc_MediaStateChanged,
    libvlc_MediaPlayerMediaChanged,    libvlc_MediaPlayerOpening,
    libvlc_MediaPlayerBuffering,       libvlc_MediaPlayerPlaying,
    libvlc_MediaPlayerPaused,          libvlc_MediaPlayerStopped,
    libvlc_MediaPlayerEndReached,      libvlc_MediaPlayerEncounteredError,
};

}  // namespace

template <typename R, typename... P>
auto CVlcWrap::Find(VlcFunction<R(P...)> VlcApi::*pFunction) const -> R (*)(P...) {
  if (!m_pApi) return nullptr;  // nothing loaded, or already unloaded
  const VlcFunction<R(P...)>& function = (*m_pApi).*pFunction;
  if (!function.pfn) TRACE("Get function %s failed!\n", function.pszName);
  return function.pfn;
}

template <typename R, typename... P, typename... A>
R CVlcWrap::CallOr(std::type_identity_t<R> fallback, VlcFunction<R(P...)> VlcApi::*pFunction,
                   A... args) const {
  R (*const pfn)(P...) = Find(pFunction);
  return pfn ? pfn(args...) : fallback;
}

template <typename R, typename... P, typename... A>
bool CVlcWrap::Call(VlcFunction<R(P...)> VlcApi::*pFunction, A... args) const {
  R (*const pfn)(P...) = Find(pFunction);
  if (!pfn) return false;
  pfn(args...);
  return true;
}

CVlcWrap::CVlcWrap(const char* pszLibrary) : m_strLibrary(pszLibrary ? pszLibrary : "") {
  m_hLibrary = LoadEngineLibrary(pszLibrary);
  if (!m_hLibrary) {
    m_bLoaded = 0;
    TRACE("LoadLibrary failed\n");
    return;
  }
  m_pApi = std::make_unique<VlcApi>(m_hLibrary);

  // The engine takes its plug-ins from where it is installed. Quiet: nothing of its own on the
  // terminal, neither while it starts (before the log callback is set) nor from the decoder
  // library; the callback still hears every message.
  static const char* const kArgs[] = {"-I", "dummy", "--ignore-config", "--quiet"};

  QuietSoundLibrary();
  m_pInstance = CallOr(nullptr, &VlcApi::libvlc_new, 4, kArgs);
  // Before the player: it opens the sound output as it is created.
  if (m_pInstance) {
    g_logGetContext = m_pApi->libvlc_log_get_context.pfn;
    g_logGetObject = m_pApi->libvlc_log_get_object.pfn;
    Call(&VlcApi::libvlc_log_set, m_pInstance, &OnEngineMessage, nullptr);
  }
  if (!CreatePlayer()) {
    m_bLoaded = 0;
    Unload();
  }
}

CVlcWrap::CVlcWrap(const CVlcWrap& engine, std::vector<std::string> mediaOptions)
    : m_vecMediaOptions(std::move(mediaOptions)) {
  // The engine's library once more: dlopen counts, and the library stays mapped anyway.
  m_hLibrary = engine.m_pInstance ? LoadEngineLibrary(engine.m_strLibrary.c_str()) : nullptr;
  if (m_hLibrary) m_pApi = std::make_unique<VlcApi>(m_hLibrary);
  m_strLibrary = engine.m_strLibrary;
  if (m_pApi && Call(&VlcApi::libvlc_retain, engine.m_pInstance)) m_pInstance = engine.m_pInstance;
  if (!m_pInstance || !CreatePlayer()) {
    m_bLoaded = 0;
    Unload();
  }
}

bool CVlcWrap::CreatePlayer() {
  if (!m_pInstance) return false;
  m_pPlayer = CallOr(nullptr, &VlcApi::libvlc_media_player_new, m_pInstance);
  if (m_pPlayer)
    m_pEventManager = CallOr(nullptr, &VlcApi::libvlc_media_player_event_manager, m_pPlayer);
  // Without a sound device setting the volume reports failure; playback still works, so only a
  // missing function is fatal.
  if (!m_pEventManager || !Call(&VlcApi::libvlc_audio_set_volume, m_pPlayer, m_iVolume))
    return false;
  if (auto* attach = Find(&VlcApi::libvlc_event_attach)) {
    static constexpr int kClockEvents[] = {
        libvlc_MediaPlayerTimeChanged, libvlc_MediaPlayerPlaying,
        libvlc_MediaPlayerPaused,      libvlc_MediaPlayerStopped,
        libvlc_MediaPlayerEndReached,  libvlc_MediaPlayerEncounteredError,
    };
    for (int type : kClockEvents)
      attach(m_pEventManager, type, &CVlcWrap::OnClockEvent, m_pClock.get());
  }
  return true;
}

// On libvlc's threads; touches the clock only.
void CVlcWrap::OnClockEvent(const libvlc_event_t* pEvent, void* pUserData) {
  auto* clock = static_cast<CEngineClock*>(pUserData);
  const auto now = std::chrono::steady_clock::now();
  switch (pEvent->type) {
    case libvlc_MediaPlayerTimeChanged:
      clock->OnTime(pEvent->u.media_player_time_changed.new_time, now);
      break;
    case libvlc_MediaPlayerPlaying:
      clock->OnRunning(true, now);
      break;
    default:
      clock->OnRunning(false, now);
      break;
  }
}

CVlcWrap::~CVlcWrap() {
  if (m_pMedia) Call(&VlcApi::libvlc_media_release, m_pMedia);
  m_pMedia = nullptr;
  Unload();
}

// Releases whatever was created, in reverse order, then the library itself; from then on no
// engine function is called. Also the cleanup of a construction that failed half way.
void CVlcWrap::Unload() {
  if (m_pPlayer) Call(&VlcApi::libvlc_media_player_release, m_pPlayer);
  if (m_pInstance) Call(&VlcApi::libvlc_release, m_pInstance);
  m_pPlayer = nullptr;
  m_pInstance = nullptr;
  m_pEventManager = nullptr;
  m_pApi.reset();
  if (m_hLibrary) dlclose(m_hLibrary);
  m_hLibrary = nullptr;
}

void CVlcWrap::SetHwnd(std::uintptr_t hWnd) {
  // X11 window ids are 29-bit values.
  Call(&VlcApi::libvlc_media_player_set_xwindow, m_pPlayer, static_cast<uint32_t>(hWnd));
}

void CVlcWrap::AttachEvents(libvlc_callback_t pfnCallback, void* pUserData) {
  if (!m_bLoaded) return;
  m_pfnEventCallback = pfnCallback;
  m_pEventUserData = pUserData;
  auto* attach = Find(&VlcApi::libvlc_event_attach);
  if (!attach) return;
  for (int type : kPlayerEvents)
    attach(m_pEventManager, type, m_pfnEventCallback, m_pEventUserData);
}

void CVlcWrap::DetachEvents() {
  auto* detach = Find(&VlcApi::libvlc_event_detach);
  if (!m_pfnEventCallback || !detach) return;
  // The engine calls back with its event lock held and detaching takes that lock: once this
  // returns, no call of the callback is running or will come.
  for (int type : kPlayerEvents)
    detach(m_pEventManager, type, m_pfnEventCallback, m_pEventUserData);
  m_pfnEventCallback = nullptr;
  m_pEventUserData = nullptr;
}

void CVlcWrap::Open(const std::string& strPath, int iReadAheadMs) {
  if (!Call(&VlcApi::libvlc_audio_set_volume, m_pPlayer, m_iVolume)) return;
  m_strMediaPath = strPath;
  auto* newPath = Find(&VlcApi::libvlc_media_new_path);
  auto* release = Find(&VlcApi::libvlc_media_release);
  auto* setMedia = Find(&VlcApi::libvlc_media_player_set_media);
  if (!newPath || !release || !setMedia) return;
  libvlc_media_t* pMedia = newPath(m_pInstance, strPath.c_str());
  if (!pMedia) {
    // The player must not go on playing the previous file as if it were the new one.
    setMedia(m_pPlayer, nullptr);
    if (m_pMedia) release(m_pMedia);
    m_pMedia = nullptr;
    return;
  }
  if (!Call(&VlcApi::libvlc_media_add_option, pMedia, ":ffmpeg-hw")) {
    release(pMedia);
    return;
  }
  for (const std::string& option : m_vecMediaOptions)
    Call(&VlcApi::libvlc_media_add_option, pMedia, option.c_str());
  if (iReadAheadMs > 0) {
    const std::string option = ":file-caching=" + std::to_string(iReadAheadMs);
    Call(&VlcApi::libvlc_media_add_option, pMedia, option.c_str());
  }
  m_pClock->Reset();
  // The player takes its own reference; the wrapper keeps one to the file it last opened.
  setMedia(m_pPlayer, pMedia);
  if (m_pMedia) release(m_pMedia);
  m_pMedia = pMedia;
  // Clicks and double-clicks on the picture must reach the program's own window.
  if (!Call(&VlcApi::libvlc_video_set_key_input, m_pPlayer, 0u)) return;
  Call(&VlcApi::libvlc_video_set_mouse_input, m_pPlayer, 0u);
}

void CVlcWrap::Play() {
  if (!Call(&VlcApi::libvlc_media_player_play, m_pPlayer)) return;
  m_bPlaying = 1;
  m_bPaused = 0;
}

void CVlcWrap::Pause() {
  if (!Call(&VlcApi::libvlc_media_player_pause, m_pPlayer)) return;
  m_bPlaying = 0;
  m_bPaused = 1;
}

void CVlcWrap::SetPause(bool pause) {
  if (!m_pMedia || !Call(&VlcApi::libvlc_media_player_set_pause, m_pPlayer, pause ? 1 : 0)) return;
  m_bPlaying = pause ? 0 : 1;
  m_bPaused = pause ? 1 : 0;
}

void CVlcWrap::Stop() {
  if (!Call(&VlcApi::libvlc_media_player_stop, m_pPlayer)) return;
  m_bPlaying = 0;
  m_bPaused = 0;
}

void CVlcWrap::Close() {
  auto* setMedia = Find(&VlcApi::libvlc_media_player_set_media);
  if (!setMedia) return;
  // Taking the media away ends its playback as a stop does, and returns once it has ended,
  // but the engine keeps its picture and sound outputs for the next media.
  setMedia(m_pPlayer, nullptr);
  if (m_pMedia) Call(&VlcApi::libvlc_media_release, m_pMedia);
  m_pMedia = nullptr;
  m_bPlaying = 0;
  m_bPaused = 0;
}

int CVlcWrap::GetState() const {
  return CallOr(libvlc_NothingSpecial, &VlcApi::libvlc_media_player_get_state, m_pPlayer);
}

int64_t CVlcWrap::GetLength() const {
  return CallOr(-1, &VlcApi::libvlc_media_player_get_length, m_pPlayer);
}

int64_t CVlcWrap::GetTime() const {
  return CallOr(-1, &VlcApi::libvlc_media_player_get_time, m_pPlayer);
}

void CVlcWrap::SetTime(int64_t llTime) {
  // The clock first: the engine answers at once, on its own thread.
  if (m_pApi && m_pApi->libvlc_media_player_set_time.pfn)
    m_pClock->OnSeek(llTime, std::chrono::steady_clock::now());
  Call(&VlcApi::libvlc_media_player_set_time, m_pPlayer, llTime);
}

int CVlcWrap::SetRate(float fRate) {
  auto* setRate = Find(&VlcApi::libvlc_media_player_set_rate);
  if (!setRate) return -1;
  m_fRate = fRate;
  m_pClock->OnRate(fRate, std::chrono::steady_clock::now());
  return setRate(m_pPlayer, fRate);
}

void CVlcWrap::SetVolume(int iVolume) {
  if (Call(&VlcApi::libvlc_audio_set_volume, m_pPlayer, 2 * iVolume)) m_iVolume = 2 * iVolume;
}

int CVlcWrap::GetVolume() const { return CallOr(-1, &VlcApi::libvlc_audio_get_volume, m_pPlayer); }

void CVlcWrap::SetMute(int bMute) {
  Call(&VlcApi::libvlc_audio_set_mute, m_pPlayer, bMute ? 1 : 0);
}

int CVlcWrap::GetMute() const {
  // -1 means the engine has no audio output to ask.
  return CallOr(0, &VlcApi::libvlc_audio_get_mute, m_pPlayer) > 0 ? 1 : 0;
}

int CVlcWrap::TakeSnapshot(const std::string& strPath, std::string* pError) {
  std::string error = LoadLangString(textid::kNoCompletePicture);
  int iResult = -1;
  // Asked directly: a missing snapshot function is reported by the result, not traced.
  auto* takeSnapshot = m_pApi ? m_pApi->libvlc_video_take_snapshot.pfn : nullptr;
  if (takeSnapshot) {
    // The engine writes PNG only, straight into the file it is given: it writes a private
    // temporary file, and only a complete picture replaces the user's file.
    std::error_code ec;
    std::string tmp = (std::filesystem::temp_directory_path(ec) / "tarvik-snapshot-XXXXXX.png");
    if (ec) tmp = "/tmp/tarvik-snapshot-XXXXXX.png";
    const int fd = mkstemps(tmp.data(), 4);
    if (fd < 0) {
      error = std::strerror(errno);
    } else {
      close(fd);
      if (takeSnapshot(m_pPlayer, 0, tmp.c_str(), 0, 0) == 0 && SaveSnapshot(tmp, strPath, error))
        iResult = 0;
      std::remove(tmp.c_str());
    }
  }
  if (iResult != 0 && pError) *pError = error;
  return iResult;
}

int CVlcWrap::SetMarquee(int x, int y, const std::string& strText, int iSize, int iOpacity,
                         uint32_t uColor, int iTimeout, int bEnable) {
  auto* setString = Find(&VlcApi::libvlc_video_set_marquee_string);
  auto* setInt = Find(&VlcApi::libvlc_video_set_marquee_int);
  if (!setString || !setInt) return 0;
  setString(m_pPlayer, libvlc_marquee_Text, strText.c_str());
  setInt(m_pPlayer, libvlc_marquee_Size, iSize);
  setInt(m_pPlayer, libvlc_marquee_Opacity, iOpacity & 0xff);
  setInt(m_pPlayer, libvlc_marquee_Color, static_cast<int>(uColor));
  setInt(m_pPlayer, libvlc_marquee_Timeout, iTimeout);
  setInt(m_pPlayer, libvlc_marquee_X, x);
  setInt(m_pPlayer, libvlc_marquee_Y, y);
  setInt(m_pPlayer, libvlc_marquee_Enable, bEnable);
  return 1;
}

unsigned CVlcWrap::GetVideoWidth() const {
  const int w = CallOr(0, &VlcApi::libvlc_video_get_width, m_pPlayer);
  return w > 0 ? static_cast<unsigned>(w) : 0;
}

unsigned CVlcWrap::GetVideoHeight() const {
  const int h = CallOr(0, &VlcApi::libvlc_video_get_height, m_pPlayer);
  return h > 0 ? static_cast<unsigned>(h) : 0;
}

void CVlcWrap::NextFrame() { Call(&VlcApi::libvlc_media_player_next_frame, m_pPlayer); }

}  // namespace tarvik
