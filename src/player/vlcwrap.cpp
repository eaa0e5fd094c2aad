#include "vlcwrap.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "settings/appsetting.h"
#include "snapshotjpeg.h"
#include "trace.h"

// The table names two functions libvlc marks deprecated; they are still exported and are what the
// wrapper offers.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace tarvik {

// Every libvlc function the wrapper uses, resolved by name from the loaded library.
#define TARVIK_VLC_FUNCTIONS(X)        \
  X(libvlc_new)                        \
  X(libvlc_release)                    \
  X(libvlc_media_player_new)           \
  X(libvlc_media_player_release)       \
  X(libvlc_media_player_event_manager) \
  X(libvlc_event_attach)               \
  X(libvlc_media_player_set_xwindow)   \
  X(libvlc_media_new_path)             \
  X(libvlc_media_add_option)           \
  X(libvlc_media_release)              \
  X(libvlc_media_player_set_media)     \
  X(libvlc_video_set_key_input)        \
  X(libvlc_video_set_mouse_input)      \
  X(libvlc_media_player_play)          \
  X(libvlc_media_player_pause)         \
  X(libvlc_media_player_stop)          \
  X(libvlc_media_player_get_state)     \
  X(libvlc_media_player_get_length)    \
  X(libvlc_media_player_get_time)      \
  X(libvlc_media_player_set_time)      \
  X(libvlc_media_player_set_rate)      \
  X(libvlc_media_player_next_frame)    \
  X(libvlc_audio_set_volume)           \
  X(libvlc_audio_get_volume)           \
  X(libvlc_audio_set_mute)             \
  X(libvlc_audio_get_mute)             \
  X(libvlc_video_take_snapshot)        \
  X(libvlc_video_set_marquee_string)   \
  X(libvlc_video_set_marquee_int)      \
  X(libvlc_video_get_width)            \
  X(libvlc_video_get_height)

struct VlcApi {
#define TARVIK_VLC_MEMBER(name) decltype(&::name) name = nullptr;
  TARVIK_VLC_FUNCTIONS(TARVIK_VLC_MEMBER)
#undef TARVIK_VLC_MEMBER
};

namespace {

constexpr unsigned kIdNoCompletePicture = 306;  // the reason a snapshot could not be taken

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

}  // namespace

// Looks up one resolved function for an operation; a missing one is traced and the operation
// returns its not-loaded result.
#define VLC_FN(name)                             \
  auto* const name = m_pApi->name;               \
  do {                                           \
    if (!name) {                                 \
      TRACE("Get function %s failed!\n", #name); \
    }                                            \
  } while (0)

CVlcWrap::CVlcWrap(const char* pszLibrary) {
  m_hLibrary = LoadEngineLibrary(pszLibrary);
  if (!m_hLibrary) {
    m_bLoaded = 0;
    TRACE("LoadLibrary failed\n");
    return;
  }
  m_pApi = std::make_unique<VlcApi>();
#define TARVIK_VLC_RESOLVE(name) \
  m_pApi->name = reinterpret_cast<decltype(&::name)>(dlsym(m_hLibrary, #name));
  TARVIK_VLC_FUNCTIONS(TARVIK_VLC_RESOLVE)
#undef TARVIK_VLC_RESOLVE

  // "--plugin-path" is an option of older engines: libvlc 3 warns that it no longer exists and
  // takes its plug-ins from where it is installed, which is what the system's copy needs.
  static const char* const kArgs[] = {"-I", "dummy", "--ignore-config", "--plugin-path=./plugins"};

  bool ok = false;
  do {
    VLC_FN(libvlc_new);
    if (!libvlc_new) break;
    m_pInstance = libvlc_new(4, kArgs);
    if (!m_pInstance) break;
    VLC_FN(libvlc_media_player_new);
    if (!libvlc_media_player_new) break;
    m_pPlayer = libvlc_media_player_new(m_pInstance);
    if (!m_pPlayer) break;
    VLC_FN(libvlc_media_player_event_manager);
    if (!libvlc_media_player_event_manager) break;
    m_pEventManager = libvlc_media_player_event_manager(m_pPlayer);
    if (!m_pEventManager) break;
    VLC_FN(libvlc_audio_set_volume);
    if (!libvlc_audio_set_volume) break;
    // Without a sound device this reports failure; playback still works, so it is not fatal.
    libvlc_audio_set_volume(m_pPlayer, m_iVolume);
    ok = true;
  } while (false);

  if (!ok) {
    m_bLoaded = 0;
    Unload();
  }
}

CVlcWrap::~CVlcWrap() {
  if (m_bLoaded) {
    if (m_pMedia) {
      VLC_FN(libvlc_media_release);
      if (libvlc_media_release) libvlc_media_release(m_pMedia);
      m_pMedia = nullptr;
    }
  }
  Unload();
}

// Releases whatever was created, in reverse order, then the library itself. Also the cleanup of
// a construction that failed half way.
void CVlcWrap::Unload() {
  if (m_pApi) {
    if (m_pPlayer) {
      VLC_FN(libvlc_media_player_release);
      if (libvlc_media_player_release) libvlc_media_player_release(m_pPlayer);
    }
    if (m_pInstance) {
      VLC_FN(libvlc_release);
      if (libvlc_release) libvlc_release(m_pInstance);
    }
  }
  m_pPlayer = nullptr;
  m_pInstance = nullptr;
  m_pEventManager = nullptr;
  if (m_hLibrary) dlclose(m_hLibrary);
  m_hLibrary = nullptr;
}

void CVlcWrap::SetHwnd(std::uintptr_t hWnd) {
  if (!m_bLoaded) return;
  VLC_FN(libvlc_media_player_set_xwindow);
  if (!libvlc_media_player_set_xwindow) return;
  // X11 window ids are 29-bit values.
  libvlc_media_player_set_xwindow(m_pPlayer, static_cast<uint32_t>(hWnd));
}

void CVlcWrap::AttachEvents(libvlc_callback_t pfnCallback, void* pUserData) {
  if (!m_bLoaded) return;
  m_pfnEventCallback = pfnCallback;
  m_pEventUserData = pUserData;
  VLC_FN(libvlc_event_attach);
  if (!libvlc_event_attach) return;
  static constexpr int kEvents[] = {
      libvlc_MediaPlayerPositionChanged, libvlc_MediaPlayerSeekableChanged,
      libvlc_MediaPlayerTimeChanged,     libvlc_MediaStateChanged,
      libvlc_MediaPlayerMediaChanged,    libvlc_MediaPlayerOpening,
      libvlc_MediaPlayerBuffering,       libvlc_MediaPlayerPlaying,
      libvlc_MediaPlayerPaused,          libvlc_MediaPlayerStopped,
      libvlc_MediaPlayerEndReached,      libvlc_MediaPlayerEncounteredError,
  };
  for (int type : kEvents) {
    libvlc_event_attach(m_pEventManager, type, m_pfnEventCallback, m_pEventUserData);
  }
}

void CVlcWrap::Open(const std::string& strPath) {
  if (!m_bLoaded) return;
  VLC_FN(libvlc_audio_set_volume);
  if (!libvlc_audio_set_volume) return;
  libvlc_audio_set_volume(m_pPlayer, m_iVolume);
  m_strMediaPath = strPath;
  VLC_FN(libvlc_media_new_path);
  VLC_FN(libvlc_media_release);
  VLC_FN(libvlc_media_player_set_media);
  if (!libvlc_media_new_path || !libvlc_media_release || !libvlc_media_player_set_media) return;
  libvlc_media_t* pMedia = libvlc_media_new_path(m_pInstance, strPath.c_str());
  if (!pMedia) {
    // The player must not go on playing the previous file as if it were the new one.
    libvlc_media_player_set_media(m_pPlayer, nullptr);
    if (m_pMedia) libvlc_media_release(m_pMedia);
    m_pMedia = nullptr;
    return;
  }
  VLC_FN(libvlc_media_add_option);
  if (!libvlc_media_add_option) {
    libvlc_media_release(pMedia);
    return;
  }
  libvlc_media_add_option(pMedia, ":ffmpeg-hw");
  // The player takes its own reference; the wrapper keeps one to the file it last opened.
  libvlc_media_player_set_media(m_pPlayer, pMedia);
  if (m_pMedia) libvlc_media_release(m_pMedia);
  m_pMedia = pMedia;
  // Clicks and double-clicks on the picture must reach the program's own window.
  VLC_FN(libvlc_video_set_key_input);
  if (!libvlc_video_set_key_input) return;
  libvlc_video_set_key_input(m_pPlayer, 0);
  VLC_FN(libvlc_video_set_mouse_input);
  if (!libvlc_video_set_mouse_input) return;
  libvlc_video_set_mouse_input(m_pPlayer, 0);
}

void CVlcWrap::Play() {
  if (!m_bLoaded) return;
  VLC_FN(libvlc_media_player_play);
  if (!libvlc_media_player_play) return;
  libvlc_media_player_play(m_pPlayer);
  m_bPlaying = 1;
  m_bPaused = 0;
}

void CVlcWrap::Pause() {
  if (!m_bLoaded) return;
  VLC_FN(libvlc_media_player_pause);
  if (!libvlc_media_player_pause) return;
  m_bPlaying = 0;
  libvlc_media_player_pause(m_pPlayer);
  m_bPaused = 1;
}

void CVlcWrap::Stop() {
  if (!m_bLoaded) return;
  VLC_FN(libvlc_media_player_stop);
  if (!libvlc_media_player_stop) return;
  libvlc_media_player_stop(m_pPlayer);
  m_bPlaying = 0;
  m_bPaused = 0;
}

int CVlcWrap::GetState() const {
  if (!m_bLoaded) return 0;
  VLC_FN(libvlc_media_player_get_state);
  if (!libvlc_media_player_get_state) return 0;
  return libvlc_media_player_get_state(m_pPlayer);
}

int64_t CVlcWrap::GetLength() const {
  if (!m_bLoaded) return -1;
  VLC_FN(libvlc_media_player_get_length);
  if (!libvlc_media_player_get_length) return -1;
  return libvlc_media_player_get_length(m_pPlayer);
}

int64_t CVlcWrap::GetTime() const {
  if (!m_bLoaded) return -1;
  VLC_FN(libvlc_media_player_get_time);
  if (!libvlc_media_player_get_time) return -1;
  return libvlc_media_player_get_time(m_pPlayer);
}

void CVlcWrap::SetTime(int64_t llTime) {
  if (!m_bLoaded) return;
  VLC_FN(libvlc_media_player_set_time);
  if (!libvlc_media_player_set_time) return;
  libvlc_media_player_set_time(m_pPlayer, llTime);
}

int CVlcWrap::SetRate(float fRate) {
  if (!m_bLoaded) return -1;
  VLC_FN(libvlc_media_player_set_rate);
  if (!libvlc_media_player_set_rate) return -1;
  m_fRate = fRate;
  return libvlc_media_player_set_rate(m_pPlayer, fRate);
}

void CVlcWrap::SetVolume(int iVolume) {
  if (!m_bLoaded) return;
  VLC_FN(libvlc_audio_set_volume);
  if (!libvlc_audio_set_volume) return;
  m_iVolume = 2 * iVolume;
  libvlc_audio_set_volume(m_pPlayer, m_iVolume);
}

int CVlcWrap::GetVolume() const {
  if (!m_bLoaded) return -1;
  VLC_FN(libvlc_audio_get_volume);
  if (!libvlc_audio_get_volume) return -1;
  return libvlc_audio_get_volume(m_pPlayer);
}

void CVlcWrap::SetMute(int bMute) {
  if (!m_bLoaded) return;
  VLC_FN(libvlc_audio_set_mute);
  if (!libvlc_audio_set_mute) return;
  libvlc_audio_set_mute(m_pPlayer, bMute ? 1 : 0);
}

int CVlcWrap::GetMute() const {
  if (!m_bLoaded) return 0;
  VLC_FN(libvlc_audio_get_mute);
  if (!libvlc_audio_get_mute) return 0;
  // -1 means the engine has no audio output to ask.
  return libvlc_audio_get_mute(m_pPlayer) > 0 ? 1 : 0;
}

int CVlcWrap::TakeSnapshot(const std::string& strPath, std::string* pError) {
  std::string error = LoadLangString(kIdNoCompletePicture);
  int iResult = -1;
  if (m_bLoaded && m_pApi->libvlc_video_take_snapshot) {
    VLC_FN(libvlc_video_take_snapshot);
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
      if (libvlc_video_take_snapshot(m_pPlayer, 0, tmp.c_str(), 0, 0) == 0 &&
          SaveSnapshot(tmp, strPath, error))
        iResult = 0;
      std::remove(tmp.c_str());
    }
  }
  if (iResult != 0 && pError) *pError = error;
  return iResult;
}

int CVlcWrap::SetMarquee(int x, int y, const std::string& strText, int iSize, int iOpacity,
                         uint32_t uColor, int iTimeout, int bEnable) {
  if (!m_bLoaded) return 0;
  VLC_FN(libvlc_video_set_marquee_string);
  VLC_FN(libvlc_video_set_marquee_int);
  if (!libvlc_video_set_marquee_string || !libvlc_video_set_marquee_int) return 0;
  libvlc_video_set_marquee_string(m_pPlayer, libvlc_marquee_Text, strText.c_str());
  libvlc_video_set_marquee_int(m_pPlayer, libvlc_marquee_Size, iSize);
  libvlc_video_set_marquee_int(m_pPlayer, libvlc_marquee_Opacity, iOpacity & 0xff);
  libvlc_video_set_marquee_int(m_pPlayer, libvlc_marquee_Color, static_cast<int>(uColor));
  libvlc_video_set_marquee_int(m_pPlayer, libvlc_marquee_Timeout, iTimeout);
  libvlc_video_set_marquee_int(m_pPlayer, libvlc_marquee_X, x);
  libvlc_video_set_marquee_int(m_pPlayer, libvlc_marquee_Y, y);
  libvlc_video_set_marquee_int(m_pPlayer, libvlc_marquee_Enable, bEnable);
  return 1;
}

unsigned CVlcWrap::GetVideoWidth() const {
  if (!m_bLoaded) return 0;
  VLC_FN(libvlc_video_get_width);
  if (!libvlc_video_get_width) return 0;
  int w = libvlc_video_get_width(m_pPlayer);
  return w > 0 ? static_cast<unsigned>(w) : 0;
}

unsigned CVlcWrap::GetVideoHeight() const {
  if (!m_bLoaded) return 0;
  VLC_FN(libvlc_video_get_height);
  if (!libvlc_video_get_height) return 0;
  int h = libvlc_video_get_height(m_pPlayer);
  return h > 0 ? static_cast<unsigned>(h) : 0;
}

void CVlcWrap::NextFrame() {
  if (!m_bLoaded) return;
  VLC_FN(libvlc_media_player_next_frame);
  if (!libvlc_media_player_next_frame) return;
  libvlc_media_player_next_frame(m_pPlayer);
}

}  // namespace tarvik
