// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/appsettingspath.h"

#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/settings/appsetting.h"
#include "core/settings/inifile.h"
#include "core/trace.h"

std::string UserSettingsPath(const std::string& configHome) {
  return configHome + "/TarvikPlayer/Tarvik.ini";
}

bool PrepareUserSettingsFile(const std::string& path, const std::string& legacyPath) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // An existing file is never overwritten, so later changes to the old file have no effect.
  if (fs::exists(path, ec)) return true;
  // A failure here is not reported by itself; the write below then fails and returns false.
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::string content;
  if (!legacyPath.empty() && fs::is_regular_file(legacyPath, ec)) {
    std::ifstream in(legacyPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    content = text.str();
  }
  return WriteFileAtomic(path, content, 0600);
}

void UseUserSettingsFile() {
  const std::string configHome =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
  if (configHome.empty()) return;
  const std::string path = UserSettingsPath(configHome);
  if (!PrepareUserSettingsFile(path, CAppSetting::IniPathInWorkingDirectory())) {
    TRACE("cannot create the settings file %s; using the working directory's\n", path.c_str());
    return;
  }
  CAppSetting::SetInstancePath(path);
  TRACE("settings file %s\n", path.c_str());
}

void TraceSettingsWrite(bool ok) {
  static bool traced = false;  // user-interface thread only
  if (ok || traced) return;
  traced = true;
  TRACE("cannot write the settings file %s\n", CAppSetting::GetInstance().GetIniPath().c_str());
}
