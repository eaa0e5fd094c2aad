// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/library/fileoperations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/commonutil.h"
#include "core/settings/appsetting.h"
#include "stringids.h"

namespace {

// String ids of the reasons a user can act on.
std::string ErrnoText(int error) { return FileErrorReason(error); }

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

class Fd {
 public:
  explicit Fd(int fd = -1) : m_fd(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }
  void Reset() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }
  // close() reports write-back errors of some file systems (network, FUSE); they count.
  bool Close() {
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0;
  }

 private:
  int m_fd;
};

// Makes the rename itself durable; file systems that cannot sync a folder are not an error.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool Cancelled(const CopyControl& control) {
  return control.cancel && control.cancel->load(std::memory_order_relaxed);
}

// Copies the rest of in to out in chunks, so that a cancel is seen within one chunk; errno
// tells why when false.
bool CopyData(int in, int out, const CopyControl& control) {
  constexpr size_t kChunk = size_t(8) << 20;
  uint64_t copied = 0;
  const auto step = [&](size_t n) {
    copied += n;
    if (control.progress) control.progress(copied);
  };
  // In-kernel copy first; it is not available between every pair of file systems.
  for (;;) {
    if (Cancelled(control)) {
      errno = ECANCELED;
      return false;
    }
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kChunk, 0);
    if (n == 0) return true;
    if (n > 0) {
      step(static_cast<size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if ((errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
         errno == EBADF) &&
        copied == 0)
      break;
    return false;
  }
  std::vector<char> buffer(size_t(1) << 20);
  for (;;) {
    if (Cancelled(control)) {
      errno = ECANCELED;
      return false;
    }
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(out, buffer.data(), static_cast<size_t>(n))) return false;
    step(static_cast<size_t>(n));
  }
}

}  // namespace

std::string FileErrorReason(int errorNumber) {
  switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
      return LoadLangString(textid::kReasonDiskFull);
    case EACCES:
    case EPERM:
      return LoadLangString(textid::kReasonPermission);
    case EROFS:
      return LoadLangString(textid::kReasonReadOnlyMedium);
    case EFBIG:
      return LoadLangString(textid::kReasonFileTooLarge);
    case ENAMETOOLONG:
      return LoadLangString(textid::kReasonNameTooLong);
    default:
      return std::strerror(errorNumber);
  }
}

bool SetReadOnlyFile(const std::string& path, bool readOnly, std::string& error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    error = ErrnoText(errno);
    return false;
  }
  // chmod follows links: through a link on a card it would open up a file anywhere.
  const auto refuseLink = [&error] {
    error = "a symbolic link";
    return false;
  };
  if (S_ISLNK(st.st_mode)) return refuseLink();
  mode_t mode = st.st_mode & 07777;
  mode = readOnly ? (mode & ~S_IWUSR) : (mode | S_IWUSR);
  if (::fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0) return true;
  if (errno != EOPNOTSUPP && errno != ENOSYS) {
    error = ErrnoText(errno);
    return false;
  }
  // The no-follow form needs /proc on older kernels; check the entry once more instead.
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return refuseLink();
  if (::chmod(path.c_str(), mode) != 0) {
    error = ErrnoText(errno);
    return false;
  }
  return true;
}

bool IsEntryInsideFolder(const std::string& path, const std::string& root) {
  char* realFolder = ::realpath(FolderOf(path).c_str(), nullptr);
  char* realRoot = ::realpath(root.empty() ? "." : root.c_str(), nullptr);
  bool inside = false;
  if (realFolder && realRoot) {
    const std::string folder = realFolder;
    std::string prefix = realRoot;
    if (prefix.back() != '/') prefix += '/';
    inside = folder == realRoot || folder.compare(0, prefix.size(), prefix) == 0;
  }
  std::free(realFolder);
  std::free(realRoot);
  const std::string name = NameOf(path);
  return inside && name != "." && name != "..";
}

bool RenameNoReplace(const std::string& from, const std::string& to, std::string& error) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
    error = ErrnoText(errno);
    return false;
  }
  // The file system cannot refuse to replace during a rename: a hard link can, since link()
  // never replaces an existing name.
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return true;
    const int e = errno;
    ::unlink(to.c_str());
    error = ErrnoText(e);
    return false;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) {
    error = ErrnoText(errno);
    return false;
  }
  // No hard links either (some FUSE file systems for memory cards): test, then rename.
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0 || errno != ENOENT) {
    error = ErrnoText(EEXIST);
    return false;
  }
  if (::rename(from.c_str(), to.c_str()) != 0) {
    error = ErrnoText(errno);
    return false;
  }
  return true;
}

namespace {

// Our partial files are "." + the target's name (cut to 200 bytes so the whole stays within
// the file system's name limit) + ".part-" + six characters from mkostemp; hidden, so a
// leftover is neither scanned nor taken for a recording.
std::string PartPrefix(const std::string& target) {
  return "." + NameOf(target).substr(0, 200) + ".part-";
}

int CreateTempFd(const std::string& target, std::string& tempPath, std::string& error) {
  const std::string pattern = FolderOf(target) + "/" + PartPrefix(target) + "XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  const int fd = ::mkostemp(buf.data(), O_CLOEXEC);
  if (fd < 0) {
    error = ErrnoText(errno);
    return -1;
  }
  tempPath = buf.data();
  // mkostemp makes the file private; what the user receives (a copy, a clip, an export, a
  // snapshot) is created as any program of theirs would create it.
  ::fchmod(fd, UserFileMode());
  return fd;
}

}  // namespace

mode_t UserFileMode() {
  // The umask is read from the kernel: setting it to read it back would race with other
  // threads creating files.
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status))
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return static_cast<mode_t>(0666 & ~mask);
  }
  return 0644;
}

std::string CreateTempFileBeside(const std::string& target, std::string& error) {
  std::string tempPath;
  const int fd = CreateTempFd(target, tempPath, error);
  if (fd < 0) return {};
  ::close(fd);
  return tempPath;
}

int RemoveStalePartFiles(const std::string& target, int* live) {
  const std::string folder = FolderOf(target);
  const std::string prefix = PartPrefix(target);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  const int dirFd = ::dirfd(dir);
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    // A copy holds a lock on its partial file until it ends; a file nobody locks belongs to a
    // copy that was killed. Only regular files are looked at, never through a link.
    Fd part(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (part.get() < 0 || ::fstat(part.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::flock(part.get(), LOCK_EX | LOCK_NB) != 0) {
      if (live && errno == EWOULDBLOCK) ++*live;
      continue;
    }
    if (::unlinkat(dirFd, name.c_str(), 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

bool CommitTempFile(const std::string& tempPath, const std::string& target, std::string& error) {
  const int fd = ::open(tempPath.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = fd >= 0 && ::fsync(fd) == 0;
  if (!ok) error = ErrnoText(errno);
  if (fd >= 0) ::close(fd);
  if (ok && ::rename(tempPath.c_str(), target.c_str()) != 0) {
    error = ErrnoText(errno);
    ok = false;
  }
  if (!ok) {
    ::unlink(tempPath.c_str());
    return false;
  }
  SyncFolder(FolderOf(target));
  return true;
}

bool CopyFileReplacing(const std::string& from, const std::string& to, std::string& error,
                       const CopyControl& control, int* errorNumber) {
  int code = 0;
  const auto fail = [&](int e) {
    code = e;
    error = ErrnoText(e);
  };
  struct stat st {};
  Fd in(OpenRegularFile(from, &st));
  if (in.get() < 0) {
    fail(errno);
    if (errorNumber) *errorNumber = code;
    return false;
  }
  std::string temp;
  Fd out(CreateTempFd(to, temp, error));
  if (out.get() < 0) {
    if (errorNumber) *errorNumber = errno;
    return false;
  }
  // Marks the partial file as in use; RemoveStalePartFiles leaves locked ones alone.
  ::flock(out.get(), LOCK_EX | LOCK_NB);
  bool ok = CopyData(in.get(), out.get(), control);
  if (ok) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.get(), times);  // times are a courtesy; the copy stands without them
    // The copy is the user's file, made under their umask; a recording the camera locked
    // (no write permission) stays locked in the copy.
    const mode_t mode = (st.st_mode & S_IWUSR) ? UserFileMode() : (UserFileMode() & ~0222);
    ok = ::fchmod(out.get(), mode) == 0 && ::fsync(out.get()) == 0;
  }
  if (!ok) fail(errno);
  if (out.get() >= 0 && !out.Close() && ok) {
    fail(errno);
    ok = false;
  }
  if (ok && ::rename(temp.c_str(), to.c_str()) != 0) {
    fail(errno);
    ok = false;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    if (errorNumber) *errorNumber = code;
    return false;
  }
  SyncFolder(FolderOf(to));
  return true;
}

bool WriteFileReplacing(const std::string& target, const void* data, size_t size,
                        std::string& error,
                        const std::function<bool(const std::string&)>& isComplete) {
  std::string temp;
  Fd out(CreateTempFd(target, temp, error));
  if (out.get() < 0) return false;
  bool ok = WriteAll(out.get(), static_cast<const char*>(data), size) && ::fsync(out.get()) == 0;
  if (!ok) error = ErrnoText(errno);
  // What the file system holds, not what was handed to it: a short file is never committed.
  struct stat st {};
  if (ok && (::fstat(out.get(), &st) != 0 || static_cast<uint64_t>(st.st_size) != size)) {
    error = ErrnoText(EIO);
    ok = false;
  }
  if (!out.Close() && ok) {
    error = ErrnoText(errno);
    ok = false;
  }
  if (ok && isComplete && !isComplete(temp)) {
    error = ErrnoText(EIO);
    ok = false;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    error = ErrnoText(errno);
    ok = false;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  SyncFolder(FolderOf(target));
  return true;
}
