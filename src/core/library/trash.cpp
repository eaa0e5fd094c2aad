// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/library/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/library/fileoperations.h"
#include "core/trace.h"

namespace {

std::string ErrnoText(int e) { return FileErrorReason(e); }

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes folder and its missing parents, private to the user as the trash layout asks.
bool MakeFolders(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (folder.size() > 1 && !MakeFolders(FolderOf(folder))) return false;
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// The status of path, or of the nearest of its parents that exists (the file system a folder
// about to be made would be on). False when path is empty.
bool NearestExisting(std::string path, struct stat& st) {
  while (!path.empty()) {
    if (::stat(path.c_str(), &st) == 0) return true;
    if (path == "/") return false;
    path = FolderOf(path);
  }
  return false;
}

// The folder at the top of the file system that holds path's folder: the last folder on the
// way up that is still on the same device.
std::string TopFolderOf(const std::string& folder, dev_t device) {
  std::string top = folder;
  while (top != "/") {
    const std::string parent = FolderOf(top);
    struct stat st {};
    if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device) break;
    top = parent;
  }
  return top;
}

// The trash of the volume whose top folder is top, made if need be; empty when none can be.
std::string VolumeTrash(const std::string& top) {
  const std::string uid = std::to_string(::getuid());
  const std::string base = top == "/" ? std::string() : top;
  // An administrator's shared trash counts only as the layout demands: a real folder (no link
  // an attacker could point elsewhere) with the sticky bit.
  struct stat st {};
  const std::string shared = base + "/.Trash";
  if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    const std::string mine = shared + "/" + uid;
    if (MakeFolders(mine + "/files") && MakeFolders(mine + "/info")) return mine;
  }
  const std::string own = base + "/.Trash-" + uid;
  if (::lstat(own.c_str(), &st) == 0 && (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()))
    return {};
  if (MakeFolders(own + "/files") && MakeFolders(own + "/info")) return own;
  return {};
}

// Percent-encodes a path for the info file's Path= line, keeping '/'.
std::string EncodePath(const std::string& path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string LocalTimeText(std::time_t t) {
  std::tm tm {};
  ::localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  return text;
}

bool WriteAllTo(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string HomeTrashFolder() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
    return std::string(data) + "/Trash";
  if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    return std::string(home) + "/.local/share/Trash";
  return {};
}

bool MoveToTrash(const std::string& pathIn, std::string& error) {
  // The entry itself is trashed (for a link, the link); its folder is resolved so the info
  // file names where it can be restored to.
  char* resolved = ::realpath(FolderOf(pathIn).c_str(), nullptr);
  if (!resolved) {
    error = ErrnoText(errno);
    return false;
  }
  const std::string folder = resolved;
  std::free(resolved);
  const std::string name = NameOf(pathIn);
  const std::string path = (folder == "/" ? "" : folder) + "/" + name;
  struct stat fileSt {};
  if (::lstat(path.c_str(), &fileSt) != 0) {
    error = ErrnoText(errno);
    return false;
  }

  std::string trash;
  std::string infoPath = path;  // absolute in the home trash, relative to the volume's top else
  const std::string home = HomeTrashFolder();
  struct stat homeSt {};
  errno = 0;
  if (NearestExisting(home, homeSt) && homeSt.st_dev == fileSt.st_dev) {
    // On the home folder's file system only the home trash is meant; a volume trash at the
    // root of that file system would be one no file manager looks into.
    if (MakeFolders(home + "/files") && MakeFolders(home + "/info")) trash = home;
  } else {
    const std::string top = TopFolderOf(folder, fileSt.st_dev);
    errno = 0;
    trash = VolumeTrash(top);
    if (top != "/") infoPath = path.substr(top.size() + 1);
  }
  if (trash.empty()) {
    const int e = errno != 0 ? errno : EACCES;
    error = ErrnoText(e);
    TRACE("No trash can take %s: %s\n", path.c_str(), std::strerror(e));
    return false;
  }

  // The info file is made first and exclusively: it reserves the name in the trash.
  const std::string info = "[Trash Info]\nPath=" + EncodePath(infoPath) +
                           "\nDeletionDate=" + LocalTimeText(std::time(nullptr)) + "\n";
  for (int n = 1; n < 10000; ++n) {
    const std::string trashedName = n == 1 ? name : name + "." + std::to_string(n);
    const std::string infoFile = trash + "/info/" + trashedName + ".trashinfo";
    const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = ErrnoText(errno);
      return false;
    }
    const bool written = WriteAllTo(fd, info);
    int e = errno;
    ::close(fd);
    const std::string target = trash + "/files/" + trashedName;
    struct stat taken {};
    if (written && ::lstat(target.c_str(), &taken) == 0) {
      ::unlink(infoFile.c_str());  // a file of that name sits in files/ without its info
      continue;
    }
    if (written && ::rename(path.c_str(), target.c_str()) == 0) return true;
    if (written) e = errno;
    ::unlink(infoFile.c_str());
    error = ErrnoText(e);
    return false;
  }
  error = ErrnoText(EEXIST);
  return false;
}
