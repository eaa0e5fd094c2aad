// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/appsetting.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/settings/settingkeys.h"
#include "core/settings/tilesource.h"
#include "core/trace.h"

namespace {

constexpr int kMinWindowWidth = 800;
constexpr int kMinWindowHeight = 560;

using settingkey::kTextChars;

// The error_code overload makes a path that cannot be examined count as no folder instead of
// throwing.
bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

// One axis of the window rectangle: the size within [minSize, screen], the start pulled back so
// that the window ends inside the screen, and never before 0.
void FitAxis(long long& start, long long& size, long long minSize, long long screen) {
  // The screen limit comes after the minimum and so wins on a small screen: minSize 800 on a
  // screen of 640 gives size 640 and start 0. On a screen of 1920, start 1500 with size 800 is
  // pulled back to 1120. A screen of 0 or less means unknown and applies no upper limit.
  size = std::max(size, minSize);
  if (screen > 0) size = std::min(size, screen);
  if (screen > 0 && start > screen - size) start = screen - size;
  if (start < 0) start = 0;
}

}  // namespace

// ---- reading and writing one key of the table ----

int CAppSetting::ReadInt(const SettingKey& key, int fallback) const {
  const int value = m_ini.ReadInt(key.section, key.key, fallback);
  if (value >= key.minInt && value <= key.maxInt) return value;
  return key.outside == OutOfRange::Default ? key.defaultInt
                                            : std::clamp(value, key.minInt, key.maxInt);
}

bool CAppSetting::ReadFlag(const SettingKey& key) const {
  return m_ini.ReadInt(key.section, key.key, key.defaultInt) != 0;
}

std::string CAppSetting::ReadText(const SettingKey& key, const std::string& fallback) const {
  return m_ini.ReadString(key.section, key.key, fallback, key.readChars);
}

double CAppSetting::ReadNumber(const SettingKey& key) const {
  const std::string text = m_ini.ReadString(key.section, key.key, "", key.readChars);
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec == std::errc() && ptr == end && std::abs(value) <= key.maxAbsNumber) return value;
  return key.defaultNumber;
}

bool CAppSetting::Write(const SettingKey& key, int value) {
  if (key.type == SettingType::Flag) value = value ? 1 : 0;
  if (key.type == SettingType::Int) {
    if (key.outside == OutOfRange::Default && (value < key.minInt || value > key.maxInt))
      value = key.defaultInt;
    value = std::clamp(value, key.minInt, key.maxInt);
  }
  return m_ini.WriteInt(key.section, key.key, value);
}

bool CAppSetting::Write(const SettingKey& key, const std::string& value) {
  return m_ini.WriteString(key.section, key.key, value);
}

bool CAppSetting::WriteNumber(const SettingKey& key, double value) {
  char text[32];
  const auto [end, ec] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  return ec == std::errc() && Write(key, std::string(text, end));
}

namespace {
// Read once, when GetInstance builds its object; empty selects the working directory's file.
std::string g_strInstancePath;
// Neither this flag nor the path is locked, so SetInstancePath has to run before other threads can
// call GetInstance.
bool g_bInstanceMade = false;
}  // namespace

bool CAppSetting::SetInstancePath(const std::string& iniPath) {
  if (g_bInstanceMade) return false;
  g_strInstancePath = iniPath;
  return true;
}

CAppSetting& CAppSetting::GetInstance() {
  static CAppSetting instance((g_bInstanceMade = true, g_strInstancePath.empty()
                                                           ? IniPathInWorkingDirectory()
                                                           : g_strInstancePath));
  return instance;
}

CAppSetting::CAppSetting(std::string iniPath, std::string keyPath)
    : m_ini(std::move(iniPath)), m_secrets(std::move(keyPath)) {
  m_Language.SetCode(ReadText(settingkey::kLanguage));
}

std::string CAppSetting::IniPathInWorkingDirectory() {
  std::vector<char> buf(1024);
  // getcwd reports ERANGE while the buffer is too short, so it doubles from 1024 bytes up to 1
  // MiB. Any other error, or a path too long even for that, gives the bare file name.
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE || buf.size() >= (1u << 20)) return "Tarvik.ini";
    buf.resize(buf.size() * 2);
  }
  std::string dir(buf.data());
  // The root directory already ends in a slash and must not get a second one.
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + "Tarvik.ini";
}

uint16_t CAppSetting::GetLangId() const {
  // SaveLanguage may switch the language from another thread, so even this short read takes the
  // lock.
  std::lock_guard lock(m_mutex);
  return m_Language.GetLangId();
}

int CAppSetting::GetLanguageIndex() const {
  std::lock_guard lock(m_mutex);
  return m_Language.GetIndex();
}

std::string CAppSetting::GetLanguageCode(int index) {
  const LanguageEntry* entry = GetLanguageEntry(index);
  return entry ? entry->code : std::string();
}

std::string CAppSetting::GetLanguageName(const std::string& code) {
  const LanguageEntry* entry = GetLanguageEntry(CLanguage::FindCode(code));
  return entry ? entry->displayName : std::string();
}

bool CAppSetting::SaveLanguage(int index) {
  {
    std::lock_guard lock(m_mutex);
    if (!m_Language.SetIndex(index)) return false;
  }
  return Write(settingkey::kLanguage, GetLanguageCode(index));
}

bool CAppSetting::SaveLanguageIfUnset(int index) {
  if (!ReadText(settingkey::kLanguage, "").empty()) return false;
  return SaveLanguage(index);
}

int CAppSetting::ReadMapKind() {
  const int kind = ReadInt(settingkey::kMapKind);
  std::lock_guard lock(m_mutex);
  m_iMapKind = kind;
  return kind;
}

bool CAppSetting::SaveMapKind(int kind) {
  const SettingKey& key = settingkey::kMapKind;
  if (kind < key.minInt || kind > key.maxInt) kind = key.defaultInt;
  {
    std::lock_guard lock(m_mutex);
    m_iMapKind = kind;
  }
  return Write(key, kind);
}

bool CAppSetting::ReadMapEnable() { return ReadFlag(settingkey::kMapEnable); }

bool CAppSetting::SaveMapEnable(bool enable) { return Write(settingkey::kMapEnable, enable); }

bool CAppSetting::ReadGsensorEnable() { return ReadFlag(settingkey::kGsensorEnable); }

bool CAppSetting::SaveGsensorEnable(bool enable) {
  return Write(settingkey::kGsensorEnable, enable);
}

std::string CAppSetting::ReadFolder() {
  std::string folder = ReadText(settingkey::kFolder);
  return IsFolder(folder) ? folder : std::string();
}

bool CAppSetting::SaveFolder(const std::string& folder) {
  return Write(settingkey::kFolder, IsFolder(folder) ? folder : std::string());
}

std::string CAppSetting::ReadClipFolder() {
  std::string folder = ReadText(settingkey::kClipFolder);
  return IsFolder(folder) ? folder : std::string();
}

bool CAppSetting::SaveClipFolder(const std::string& folder) {
  return Write(settingkey::kClipFolder, folder);
}

std::string CAppSetting::ReadGoogleUrl() { return ReadText(settingkey::kGoogleUrl); }

bool CAppSetting::SaveGoogleUrl(const std::string& url) {
  return Write(settingkey::kGoogleUrl, url);
}

// The addresses carry access keys and query strings, so they get a longer limit than the other
// texts. A longer (hand-edited) value is not cut, which would load a different address: it is
// not used at all.
std::string CAppSetting::ReadMapAddress(const SettingKey& key) {
  std::string value = ReadText(key);
  if (value.size() <= kMaxTileUrlBytes) return value;
  TRACE("settings: [%s] %s is longer than %zu bytes; not used\n", key.section, key.key,
        kMaxTileUrlBytes);
  return key.defaultText;
}

std::string CAppSetting::ReadChinaUrl() { return ReadMapAddress(settingkey::kChinaUrl); }

bool CAppSetting::SaveChinaUrl(const std::string& url) { return Write(settingkey::kChinaUrl, url); }

std::string CAppSetting::ReadChinaConverterUrl() {
  return ReadMapAddress(settingkey::kChinaConverterUrl);
}

bool CAppSetting::SaveChinaConverterUrl(const std::string& url) {
  return Write(settingkey::kChinaConverterUrl, url);
}

// A template the map cannot use (a placeholder such as {apikey} the map library cannot fill
// would stop the whole page) gives the public tiles instead.
std::string CAppSetting::ReadOsmTileUrl() {
  std::string value = ReadMapAddress(settingkey::kOsmTileUrl);
  TileSource source;
  TileUrlProblem problem = ParseTileSource(value, source);
  if (problem == TileUrlProblem::kNone) return value;
  if (problem == TileUrlProblem::kUnknownPlaceholder) {
    TRACE(
        "settings: [OSM] TileUrl has the placeholder %s the map cannot fill; the default tiles "
        "are used\n",
        source.badPlaceholder.c_str());
  } else {
    TRACE(
        "settings: [OSM] TileUrl is not a tile address, MBTiles file or tile folder the map "
        "can use; the default tiles are used\n");
  }
  return kDefaultOsmTileUrl;
}

bool CAppSetting::SaveOsmTileUrl(const std::string& url) {
  return Write(settingkey::kOsmTileUrl, url);
}

MapAddresses CAppSetting::ReadMapAddresses() {
  return {ReadGoogleUrl(), ReadChinaUrl(), ReadChinaConverterUrl(), ReadOsmTileUrl()};
}

int CAppSetting::ReadProxyStatus() {
  const int status = ReadInt(settingkey::kProxyStatus);
  std::lock_guard lock(m_mutex);
  m_iProxyStatus = status;
  return status;
}

bool CAppSetting::SaveProxyStatus(int status) {
  const SettingKey& key = settingkey::kProxyStatus;
  status = std::clamp(status, key.minInt, key.maxInt);
  {
    std::lock_guard lock(m_mutex);
    m_iProxyStatus = status;
  }
  return Write(key, status);
}

std::string CAppSetting::ReadProxyUrl() { return ReadText(settingkey::kProxyUrl); }

bool CAppSetting::SaveProxyUrl(const std::string& url) { return Write(settingkey::kProxyUrl, url); }

std::string CAppSetting::ReadProxyPort() { return ReadText(settingkey::kProxyPort); }

bool CAppSetting::SaveProxyPort(const std::string& port) {
  return Write(settingkey::kProxyPort, port);
}

std::string CAppSetting::ReadProxyUser() { return ReadText(settingkey::kProxyUser); }

bool CAppSetting::SaveProxyUser(const std::string& user) {
  return Write(settingkey::kProxyUser, user);
}

std::string CAppSetting::ReadProxyPassword() {
  // The sealed form is longer than the password, so the read limit applies to what it opens to.
  std::string stored = ReadText(settingkey::kProxyPassword);
  if (CSecretStore::IsProtected(stored)) {
    std::string plain;
    if (!m_secrets.Unprotect(stored, plain)) {
      TRACE("PROXY password cannot be unsealed (key %s missing or changed)\n",
            m_secrets.GetKeyPath().c_str());
      return std::string();
    }
    return CutUtf8(plain, kTextChars - 1);
  }
  std::string plain = CutUtf8(stored, kTextChars - 1);
  if (plain.size() != stored.size()) {
    // Sealing what the read buffer holds would replace the only full copy by a cut one.
    TRACE("PROXY password is stored in clear and is longer than %zu characters; left as it is\n",
          kTextChars - 1);
    return plain;
  }
  if (!plain.empty() && !SaveProxyPassword(plain)) {
    TRACE("PROXY password is stored in clear and could not be sealed\n");
  }
  return plain;
}

bool CAppSetting::SaveProxyPassword(const std::string& password) {
  if (password.empty()) return Write(settingkey::kProxyPassword, std::string());
  std::string sealed;
  if (!m_secrets.Protect(password, sealed)) {
    TRACE("PROXY password not saved: key %s unavailable\n", m_secrets.GetKeyPath().c_str());
    return false;
  }
  return Write(settingkey::kProxyPassword, sealed);
}

ProxySetting CAppSetting::ReadProxy() {
  ProxySetting proxy;
  proxy.status = ReadProxyStatus();
  if (proxy.status == 0) return proxy;
  proxy.host = ReadProxyUrl();
  proxy.port = ReadProxyPort();
  proxy.user = ReadProxyUser();
  proxy.password = ReadProxyPassword();
  return proxy;
}

bool CAppSetting::ReadWindowRect(WindowRect& rect, int screenWidth, int screenHeight) {
  // 64-bit arithmetic: a garbled file may hold values whose difference overflows an int.
  long long left = ReadInt(settingkey::kWindowLeft, 0);
  long long top = ReadInt(settingkey::kWindowTop, 0);
  long long width = ReadInt(settingkey::kWindowRight, kMinWindowWidth) - left;
  long long height = ReadInt(settingkey::kWindowBottom, kMinWindowHeight) - top;
  FitAxis(left, width, kMinWindowWidth, screenWidth);
  FitAxis(top, height, kMinWindowHeight, screenHeight);
  rect.left = static_cast<int>(left);
  rect.top = static_cast<int>(top);
  rect.right = static_cast<int>(left + width);
  rect.bottom = static_cast<int>(top + height);
  return true;
}

bool CAppSetting::ReadWindowRect(WindowRect& rect, const WindowRect& area) {
  long long left = ReadInt(settingkey::kWindowLeft, area.left);
  long long top = ReadInt(settingkey::kWindowTop, area.top);
  const auto orMin = [](long long v) { return static_cast<int>(std::min<long long>(v, INT_MAX)); };
  long long width = ReadInt(settingkey::kWindowRight, orMin(left + kMinWindowWidth)) - left;
  long long height = ReadInt(settingkey::kWindowBottom, orMin(top + kMinWindowHeight)) - top;
  // Fit in the area's own coordinates, so an area left of or above the primary screen works too.
  left -= area.left;
  top -= area.top;
  FitAxis(left, width, kMinWindowWidth, static_cast<long long>(area.right) - area.left);
  FitAxis(top, height, kMinWindowHeight, static_cast<long long>(area.bottom) - area.top);
  rect.left = static_cast<int>(area.left + left);
  rect.top = static_cast<int>(area.top + top);
  rect.right = static_cast<int>(rect.left + width);
  rect.bottom = static_cast<int>(rect.top + height);
  return true;
}

bool CAppSetting::SaveWindowRect(const WindowRect& rect) {
  return Write(settingkey::kWindowLeft, rect.left) && Write(settingkey::kWindowTop, rect.top) &&
         Write(settingkey::kWindowRight, rect.right) &&
         Write(settingkey::kWindowBottom, rect.bottom);
}

PaneSizes CAppSetting::ReadPaneSizes() const {
  return {ReadNumber(settingkey::kMapWidth), ReadNumber(settingkey::kMapHeight),
          ReadNumber(settingkey::kGroupListHeight)};
}

bool CAppSetting::SavePaneSizes(const PaneSizes& sizes) {
  bool ok = WriteNumber(settingkey::kMapWidth, sizes.mapWidth);
  ok = WriteNumber(settingkey::kMapHeight, sizes.mapHeight) && ok;
  ok = WriteNumber(settingkey::kGroupListHeight, sizes.groupListHeight) && ok;
  return ok;
}

bool CAppSetting::GetKmlFolder(const std::string& documentsFolder, std::string& path) {
  path.clear();
  if (documentsFolder.empty()) return false;
  path = documentsFolder;
  if (path.back() != '/') path += '/';
  path += "Tarvik/KML/";
  if (IsFolder(path)) return true;
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // Success is judged by the folder being there, because create_directories also returns false
  // when it had nothing new to create. On failure path still holds the folder that was tried.
  return IsFolder(path);
}

namespace {

// The [EVENTS] values, read the same in every locale; what was not used as written is noted.
class CEventsReader {
 public:
  CEventsReader(const CIniFile& ini, std::vector<std::string>* problems)
      : m_ini(ini), m_problems(problems) {}

  // A positive number; else fallback.
  double Positive(const char* key, double fallback) {
    const std::string text = m_ini.ReadString("EVENTS", key, "", kTextChars);
    if (text.empty()) return fallback;
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || !(value > 0) || value > 1e9) {
      Note(key, text, "is not a number above zero written with a decimal point",
           FormatNumber(fallback));
      return fallback;
    }
    return value;
  }

  // Milliseconds of a window, held to range.
  int WindowMs(const char* key, int fallback, IncidentWindowRange range) {
    const std::string text = m_ini.ReadString("EVENTS", key, "", kTextChars);
    if (text.empty()) return fallback;
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec == std::errc::result_out_of_range && ptr == end && text[0] != '-')
      value = HUGE_VAL;
    else if (ec != std::errc() || ptr != end || !(value > 0)) {
      Note(key, text, "is not a number above zero written with a decimal point",
           std::to_string(fallback));
      return fallback;
    }
    if (value > range.maxMs) {
      Note(key, text, ("is above " + std::to_string(range.maxMs)).c_str(),
           std::to_string(range.maxMs));
      return range.maxMs;
    }
    if (value + 0.5 < range.minMs) {
      Note(key, text, ("is below " + std::to_string(range.minMs)).c_str(),
           std::to_string(range.minMs));
      return range.minMs;
    }
    return std::max(range.minMs, static_cast<int>(value + 0.5));
  }

 private:
  static std::string FormatNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
  }
  void Note(const char* key, const std::string& text, const char* why, const std::string& used) {
    const std::string line =
        "[EVENTS] " + std::string(key) + "=" + text + " " + why + "; " + used + " is used";
    TRACE("%s\n", line.c_str());
    if (m_problems) m_problems->push_back(line);
  }

  const CIniFile& m_ini;
  std::vector<std::string>* m_problems;
};

}  // namespace

IncidentThresholds CAppSetting::ReadIncidentThresholds(std::vector<std::string>* problems) const {
  CEventsReader read(m_ini, problems);
  IncidentThresholds t;
  t.dblImpactG = read.Positive("ImpactG", t.dblImpactG);
  t.iImpactWindowMs = read.WindowMs("ImpactWindowMs", t.iImpactWindowMs, kImpactWindowRange);
  t.dblSpeedChangeKmh = read.Positive("SpeedChangeKmh", t.dblSpeedChangeKmh);
  t.iSpeedWindowMs = read.WindowMs("SpeedWindowMs", t.iSpeedWindowMs, kSpeedWindowRange);
  t.dblHorizontalG = read.Positive("HorizontalG", t.dblHorizontalG);
  t.iHorizontalMs = read.WindowMs("HorizontalMs", t.iHorizontalMs, kHorizontalRange);
  t.dblSwerveDeg = read.Positive("SwerveDeg", t.dblSwerveDeg);
  t.iSwerveWindowMs = read.WindowMs("SwerveWindowMs", t.iSwerveWindowMs, kSwerveWindowRange);
  t.dblSwerveMinKmh = read.Positive("SwerveMinKmh", t.dblSwerveMinKmh);
  t.iMergeMs = read.WindowMs("MergeMs", t.iMergeMs, kMergeRange);
  return t;
}

std::string LoadLangString(unsigned id) {
  // Looking up a text can be what creates the process-wide object, so SetInstancePath must come
  // before the first text is loaded.
  return LoadLangStringFor(CAppSetting::GetInstance().GetLangId(), id);
}
