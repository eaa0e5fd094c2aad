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

// [UI]
inline constexpr SettingKey kLanguage{.section = "UI",
                                      .key = "LANGID",
                                      .type = SettingType::Text,
                                      .defaultText = "ENG",
                                      .readChars = kLangIdChars};
// 0 Google, 1 China, 2 OpenStreetMap. A kind out of range counts as not set: the default page,
// not the nearest kind (below 0 that would be the Google page, which cannot work without the
// user's own address).
inline constexpr SettingKey kMapKind{.section = "UI",
                                     .key = "MAP",
                                     .type = SettingType::Int,
                                     .defaultInt = 2,
                                     .minInt = 0,
                                     .maxInt = 2,
                                     .outside = OutOfRange::Default};
inline constexpr SettingKey kMapEnable{
    .section = "UI", .key = "MAP_ENABLE", .type = SettingType::Flag, .defaultInt = 1};
inline constexpr SettingKey kGsensorEnable{
    .section = "UI", .key = "GSNR_ENABLE", .type = SettingType::Flag, .defaultInt = 1};
inline constexpr SettingKey kFolder{
    .section = "UI", .key = "Folder", .type = SettingType::Text, .readChars = kFolderChars};
inline constexpr SettingKey kClipFolder{
    .section = "UI", .key = "ClipFolder", .type = SettingType::Text, .readChars = kFolderChars};
// The map pages' addresses.
inline constexpr SettingKey kGoogleUrl{
    .section = "Google", .key = "Url", .type = SettingType::Text, .readChars = kTextChars};
inline constexpr SettingKey kChinaUrl{.section = "China", .key = "Url", .type = SettingType::Text};
inline constexpr SettingKey kChinaConverterUrl{
    .section = "China", .key = "ConverterUrl", .type = SettingType::Text};
inline constexpr SettingKey kOsmTileUrl{.section = "OSM",
                                        .key = "TileUrl",
                                        .type = SettingType::Text,
                                        .defaultText = kDefaultOsmTileUrl};
// [PROXY]: 0 none, 1 HTTP, 2 SOCKS5.
inline constexpr SettingKey kProxyStatus{
    .section = "PROXY", .key = "status", .type = SettingType::Int, .minInt = 0, .maxInt = 2};
inline constexpr SettingKey kProxyUrl{
    .section = "PROXY", .key = "url", .type = SettingType::Text, .readChars = kTextChars};
inline constexpr SettingKey kProxyPort{
    .section = "PROXY", .key = "port", .type = SettingType::Text, .readChars = kTextChars};
inline constexpr SettingKey kProxyUser{
    .section = "PROXY", .key = "user", .type = SettingType::Text, .readChars = kTextChars};
// Sealed (CSecretStore) and read whole: the sealed form is longer than the password.
inline constexpr SettingKey kProxyPassword{
    .section = "PROXY", .key = "password", .type = SettingType::Text};
// [WINPOS]: the window's rectangle; the defaults depend on the screen.
inline constexpr SettingKey kWindowLeft{
    .section = "WINPOS", .key = "LEFT", .type = SettingType::Int};
inline constexpr SettingKey kWindowTop{.section = "WINPOS", .key = "TOP", .type = SettingType::Int};
inline constexpr SettingKey kWindowRight{
    .section = "WINPOS", .key = "RIGHT", .type = SettingType::Int};
inline constexpr SettingKey kWindowBottom{
    .section = "WINPOS", .key = "BOTTOM", .type = SettingType::Int};
// [PANES]: the dragged pane sizes. The layout clamps them to the window; the bound only keeps
// nonsense out of the arithmetic.
inline constexpr SettingKey kMapWidth{.section = "PANES",
                                      .key = "MapWidth",
                                      .type = SettingType::Number,
                                      .readChars = kTextChars,
                                      .defaultNumber = 240,
                                      .maxAbsNumber = 100000};
inline constexpr SettingKey kMapHeight{.section = "PANES",
                                       .key = "MapHeight",
                                       .type = SettingType::Number,
                                       .readChars = kTextChars,
                                       .defaultNumber = 240,
                                       .maxAbsNumber = 100000};
inline constexpr SettingKey kGroupListHeight{.section = "PANES",
                                             .key = "GroupListHeight",
                                             .type = SettingType::Number,
                                             .readChars = kTextChars,
                                             .defaultNumber = 120,
                                             .maxAbsNumber = 100000};

}  // namespace settingkey
