// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/commonutil.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "core/recording/gpsinfo.h"
#include "core/trace.h"

namespace {

FindData MakeFindData(const std::string& name, const struct stat& st) {
  FindData d;
  d.name = name;
  d.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  d.ctime = st.st_ctime;
  d.mtime = st.st_mtime;
  d.atime = st.st_atime;
  if (S_ISDIR(st.st_mode)) d.attributes |= kAttrDirectory;
  if (!(st.st_mode & S_IWUSR)) d.attributes |= kAttrReadOnly;
  if (!name.empty() && name[0] == '.') d.attributes |= kAttrHidden;
  return d;
}

struct Level {
  DIR* dir = nullptr;
  std::string relative;
};

}  // namespace

void FindFiles(const std::string& rootIn, FindFilesCallback callback, void* user) {
  struct stat rootStat {};
  if (rootIn.empty() || ::stat(rootIn.c_str(), &rootStat) != 0) throw CFindFilesError{};
  std::string root = rootIn;
  if (root.back() != '/') root += '/';

  std::set<std::pair<dev_t, ino_t>> visited{{rootStat.st_dev, rootStat.st_ino}};
  std::vector<Level> stack;
  stack.push_back({::opendir(root.c_str()), ""});

  while (!stack.empty()) {
    Level& level = stack.back();
    // An unreadable folder or a listing that fails midway simply ends that listing.
    dirent* entry = level.dir ? ::readdir(level.dir) : nullptr;
    if (!entry) {
      if (level.dir) ::closedir(level.dir);
      stack.pop_back();
      continue;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name[0] == '.') continue;

    const std::string relative = level.relative;
    const std::string full = root + relative + name;
    struct stat st {};
    // Follows symbolic links so a linked folder of recordings is walked; a broken link is
    // reported as what it is.
    if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0) continue;
    const FindData data = MakeFindData(name, st);
    const int indent = static_cast<int>(2 * (stack.size() - 1));

    if (S_ISDIR(st.st_mode)) {
      if (callback) callback(root, relative, name, data, 1, user);
      TRACE("%*s%s==>[%s]\n", indent, "", (relative + name).c_str(), name.c_str());
      const bool seen = !visited.insert({st.st_dev, st.st_ino}).second;
      if (seen || stack.size() >= static_cast<size_t>(kFindFilesMaxDepth)) {
        TRACE("not entered: %s\n", full.c_str());
        continue;
      }
      stack.push_back({::opendir(full.c_str()), relative + name + "/"});
    } else {
      TRACE("%*s%s==>%s==>%s\n", indent, "", root.c_str(), relative.c_str(), name.c_str());
      if (callback) callback(root, relative, name, data, 0, user);
    }
  }
}

bool CreateDirectories(const std::string& pathIn) {
  std::string path = pathIn;
  if (path.empty() || path.back() != '/') path += '/';
  bool result = false;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '/') continue;
    const std::string prefix = path.substr(0, i);
    if (prefix.empty()) continue;  // the file-system root
    result = ::mkdir(prefix.c_str(), 0777) == 0;
  }
  return result;
}

std::string GetModuleDir() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string path(buffer, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(0, slash + 1);
}

int OpenRegularFile(const std::string& path, struct stat* stOut) {
  struct stat st {};
  const auto refuse = [](const struct stat& s) {
    errno = S_ISDIR(s.st_mode) ? EISDIR : EINVAL;
    return -1;
  };
  // Checked before opening so a device node is never opened at all, and again on the open
  // descriptor in case the entry was swapped in between: O_NONBLOCK keeps that open of a FIFO
  // from waiting.
  if (::stat(path.c_str(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) return refuse(st);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse(st);
  }
  // Plain blocking reads from here on; some network and FUSE file systems honour the flag.
  // O_NONBLOCK is the only status flag the open set, so clearing them all clears just it.
  ::fcntl(fd, F_SETFL, 0);
  if (stOut) *stOut = st;
  return fd;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

namespace {

// The one test every consumer of a fix relies on (map statements, KML, CSV, JSON, GPX): a
// corrupt card yields NaN, infinities or 1e300 as readily as 200, and none of them is a place
// on Earth. The check runs on decimal degrees so both conversions agree exactly.
bool DegreesOnEarth(double latitudeDeg, double longitudeDeg) {
  return std::isfinite(latitudeDeg) && std::isfinite(longitudeDeg) && latitudeDeg >= -90 &&
         latitudeDeg <= 90 && longitudeDeg >= -180 && longitudeDeg <= 180;
}

}  // namespace

bool LatLonConvert(double& latitude, double& longitude) {
  latitude /= 100;
  longitude /= 100;
  return DegreesOnEarth(MinutesToDegrees(latitude), MinutesToDegrees(longitude));
}

double MinutesToDegrees(double value) {
  double whole = std::trunc(value);
  return (value - whole) * 100 / 60 + whole;
}

bool LatLonToDegrees(double& latitude, double& longitude) {
  latitude = MinutesToDegrees(latitude / 100);
  longitude = MinutesToDegrees(longitude / 100);
  return DegreesOnEarth(latitude, longitude);
}
