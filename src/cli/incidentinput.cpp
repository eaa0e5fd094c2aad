// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/incidentinput.h"

#include <cstdio>
#include <cstdlib>

#include "core/settings/appsetting.h"

IncidentThresholds UserIncidentThresholds(std::vector<std::string>* problems) {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    base = std::string(home) + "/.config";
  if (base.empty()) return {};
  CAppSetting settings(base + "/TarvikPlayer/Tarvik.ini");
  return settings.ReadIncidentThresholds(problems);
}

std::string RecordingDisplayName(const CVideoMountMgr& library, int index) {
  const _IMAGEFILES& file = library.GetFiles()[index];
  return file.strSubFolder + file.strFileName;
}

std::string FormatPosition(int64_t ms) {
  if (ms < 0) ms = 0;
  // Rounded once, before the split, so a carry reaches the minutes: 59960 ms becomes 600 tenths
  // and prints as 1:00.0, not 0:60.0.
  const int64_t tenths = (ms + 50) / 100;
  const int64_t s = tenths / 10;
  char text[48];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60),
                  static_cast<long long>(tenths % 10));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", static_cast<long long>(s / 60),
                  static_cast<long long>(s % 60), static_cast<long long>(tenths % 10));
  return text;
}
