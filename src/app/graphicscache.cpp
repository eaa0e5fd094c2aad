// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/graphicscache.h"

#include <sys/statvfs.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/settings/appsetting.h"
#include "core/trace.h"
#include "stringids.h"

namespace {

// Less room than this on the cache's disk counts as full: the shader cache's index alone maps
// more than a megabyte, and the shaders of one run take a few more.
constexpr unsigned long long kLeastRoom = 64ull * 1024 * 1024;

std::string g_fullFolder;

// The folder the GL library puts its shader cache in: its own variable, else the XDG cache
// folder, else ~/.cache.
std::string ShaderCacheFolder() {
  for (const char* name : {"MESA_SHADER_CACHE_DIR", "XDG_CACHE_HOME"}) {
    const char* value = std::getenv(name);
    if (value && value[0] == '/') return value;
  }
  const char* home = std::getenv("HOME");
  return home && home[0] ? std::string(home) + "/.cache" : std::string();
}

// Once the application runs: the user reads why on the terminal and in the window.
void SayCacheIsFull() {
  QTimer::singleShot(0, qApp, [] {
    std::string text = LoadLangString(textid::kCacheDiskFull);
    if (const size_t at = text.find("%s"); at != std::string::npos)
      text.replace(at, 2, g_fullFolder);
    std::fprintf(stderr, "tarvik: %s\n", text.c_str());
    QWidget* parent = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->isVisible() && !parent) parent = widget;
    auto* box = new QMessageBox(QMessageBox::Warning, QApplication::applicationName(),
                                QString::fromStdString(text), QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
  });
}

}  // namespace

std::string GuardGraphicsCache() {
  const char* off = std::getenv("MESA_SHADER_CACHE_DISABLE");
  if (off && *off && std::string(off) != "false" && std::string(off) != "0") return {};
  std::filesystem::path folder = ShaderCacheFolder();
  if (folder.empty()) return {};
  // The folder may not exist yet; its disk is that of the nearest folder that does.
  std::error_code ec;
  while (!std::filesystem::exists(folder, ec) && folder.has_parent_path() &&
         folder != folder.parent_path())
    folder = folder.parent_path();
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) != 0) return {};
  const unsigned long long room =
      static_cast<unsigned long long>(fs.f_bavail) * static_cast<unsigned long long>(fs.f_frsize);
  if (room >= kLeastRoom) return {};
  g_fullFolder = ShaderCacheFolder();
  TRACE("start: %s has %llu bytes left; the GL shader cache is off for this run\n",
        g_fullFolder.c_str(), room);
  // The variable the GL library reads, and the one its older versions read.
  ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  ::setenv("MESA_GLSL_CACHE_DISABLE", "true", 1);
  qAddPreRoutine(&SayCacheIsFull);
  return g_fullFolder;
}
