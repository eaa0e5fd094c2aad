// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/cliploader.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

namespace {

using NewRemuxer = IClipRemuxer* (*)(unsigned);

struct Module {
  NewRemuxer create = nullptr;
  std::string error;
};

Module Load() {
  Module m;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    m.error = "the clip writer cannot be found: " + ec.message();
    return m;
  }
  const std::filesystem::path bin = self.parent_path();
  const std::filesystem::path candidates[] = {bin / TARVIK_CLIP_MODULE,
                                              bin / TARVIK_CLIP_MODULE_DIR / TARVIK_CLIP_MODULE};
  std::string tried;
  for (const std::filesystem::path& path : candidates) {
    if (!std::filesystem::is_regular_file(path, ec)) {
      tried += (tried.empty() ? "" : ", ") + path.lexically_normal().string();
      continue;
    }
    // Never unloaded: FFmpeg's libraries keep process-wide state.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
      const char* why = dlerror();
      m.error = "the clip writer cannot be loaded: " + std::string(why ? why : path.string());
      return m;
    }
    m.create = reinterpret_cast<NewRemuxer>(dlsym(handle, "TarvikNewClipRemuxer"));
    if (!m.create) m.error = "the clip writer " + path.string() + " is not one of this program's";
    return m;
  }
  m.error = "the clip writer is not installed (looked for " + tried + ")";
  return m;
}

}  // namespace

std::unique_ptr<IClipRemuxer> LoadClipRemuxer(std::string& error) {
  static std::once_flag once;
  static Module module;
  std::call_once(once, [] { module = Load(); });
  if (!module.create) {
    error = module.error;
    return nullptr;
  }
  std::unique_ptr<IClipRemuxer> remuxer(module.create(kClipRemuxerInterface));
  if (!remuxer) error = "the clip writer installed is of another version of this program";
  return remuxer;
}
