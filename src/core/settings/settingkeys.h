// SPDX-License-Identifier: GPL-3.0-or-later
// The keys of the settings file, each named once: its section and key as stored files have them,
// its type, its default and the values it may hold. CAppSetting reads and writes through these
// descriptors only; the [EVENTS] thresholds have their own table (ReadIncidentThresholds).
#pragma once

#include <climits>
#include <cstddef>

enum class SettingType {
  Int,     // decimal integer
  Flag,    // 0 or 1; any other integer reads as set
  Text,    // a line of text
  Number,  // a decimal number written with a point, in any locale
};

// What an integer outside [minInt, maxInt] reads as.
enum class OutOfRange { Clamp, Default };

struct SettingKey {
  const char* section;
  const char* key;
  SettingType type;
  int defaultInt = 0;            // Int, Flag
  const char* defaultText = "";  // Text
  int minInt = INT_MIN;          // Int
  int maxInt = INT_MAX;          // Int
  OutOfRange outside = OutOfRange::Clamp;
  size_t readChars = 0;      // Text, Number: read at most this many characters less one
                             // (0: no limit), as the older versions' buffers did
  double defaultNumber = 0;  // Number
  double maxAbsNumber = 0;   // Number: a larger magnitude reads as the default
};

namespace settingkey {

// Read buffers of the older versions, in characters including the terminator.
inline constexpr size_t kLangIdChars = 64;
inline constexpr size_t kFolderChars = 1024;
inline constexpr size_t kTextChars = 256;

inline constexpr const char* kDefaultOsmTileUrl = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";

// The shapes most keys take.
constexpr SettingKey TextKey(const char* section, const char* key, size_t readChars = 0,
                             const char* defaultText = "") {
  return {.section = section,
          .key = key,
          .type = SettingType::Text,
          .defaultText = defaultText,
          .readChars = readChars};
}
constexpr SettingKey IntKey(const char* section, const char* key, int defaultValue = 0,
                            int minValue = INT_MIN, int maxValue = INT_MAX,
                            OutOfRange outside = OutOfRange::Clamp) {
  return {.section = section,
          .key = key,
          .type = SettingType::Int,
          .defaultInt = defaultValue,
          .minInt = minValue,
          .maxInt = maxValue,
          .outside = outside};
}
constexpr SettingKey FlagKey(const char* section, const char* key, bool defaultValue) {
  return {.section = section,
          .key = key,
          .type = SettingType::Flag,
          .defaultInt = defaultValue ? 1 : 0};
}
// The layout clamps the pane sizes to the window; the bound only keeps nonsense out of the
// arithmetic.
constexpr SettingKey PaneKey(const char* key, double defaultValue) {
  return {.section = "PANES",
          .key = key,
          .type = SettingType::Number,
          .readChars = kTextChars,
          .defaultNumber = defaultValue,
          .maxAbsNumber = 100000};
}

// [UI]
inline constexpr SettingKey kLanguage = TextKey("UI", "LANGID", kLangIdChars, "ENG");
// 0 Google, 1 China, 2 OpenStreetMap. A kind out of range counts as not set: the default page,
// not the nearest kind (below 0 that would be the Google page, which cannot work without the
// user's own address).
inline constexpr SettingKey kMapKind = IntKey("UI", "MAP", 2, 0, 2, OutOfRange::Default);
inline constexpr SettingKey kMapEnable = FlagKey("UI", "MAP_ENABLE", true);
inline constexpr SettingKey kGsensorEnable = FlagKey("UI", "GSNR_ENABLE", true);
inline constexpr SettingKey kFolder = TextKey("UI", "Folder", kFolderChars);
inline constexpr SettingKey kClipFolder = TextKey("UI", "ClipFolder", kFolderChars);
// The map pages' addresses.
inline constexpr SettingKey kGoogleUrl = TextKey("Google", "Url", kTextChars);
inline constexpr SettingKey kChinaUrl = TextKey("China", "Url");
inline constexpr SettingKey kChinaConverterUrl = TextKey("China", "ConverterUrl");
inline constexpr SettingKey kOsmTileUrl = TextKey("OSM", "TileUrl", 0, kDefaultOsmTileUrl);
// [PROXY]: 0 none, 1 HTTP, 2 SOCKS5.
inline constexpr SettingKey kProxyStatus = IntKey("PROXY", "status", 0, 0, 2);
inline constexpr SettingKey kProxyUrl = TextKey("PROXY", "url", kTextChars);
inline constexpr SettingKey kProxyPort = TextKey("PROXY", "port", kTextChars);
inline constexpr SettingKey kProxyUser = TextKey("PROXY", "user", kTextChars);
// Sealed (CSecretStore) and read whole: the sealed form is longer than the password.
inline constexpr SettingKey kProxyPassword = TextKey("PROXY", "password");
// [WINPOS]: the window's rectangle; the defaults depend on the screen.
inline constexpr SettingKey kWindowLeft = IntKey("WINPOS", "LEFT");
inline constexpr SettingKey kWindowTop = IntKey("WINPOS", "TOP");
inline constexpr SettingKey kWindowRight = IntKey("WINPOS", "RIGHT");
inline constexpr SettingKey kWindowBottom = IntKey("WINPOS", "BOTTOM");
// [PANES]: the dragged pane sizes (PaneSizes).
inline constexpr SettingKey kMapWidth = PaneKey("MapWidth", 240);
inline constexpr SettingKey kMapHeight = PaneKey("MapHeight", 240);
inline constexpr SettingKey kGroupListHeight = PaneKey("GroupListHeight", 120);

}  // namespace settingkey
