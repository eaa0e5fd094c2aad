// SPDX-License-Identifier: GPL-3.0-or-later
#include "map/basehtmlmap.h"

#include "core/trace.h"
#include "map/mapstatements.h"

bool CBaseHtmlMap::LoadGoogleMaps(const std::string& url, const std::string& language) {
  if (!IsCreated()) return false;
  std::string statement;
  if (!FormatLoadGoogleMaps(url, language, statement)) {
    TRACE("map: Google Url is not an http(s) address; the map script is not loaded\n");
    return false;
  }
  return RunScript(statement);
}
