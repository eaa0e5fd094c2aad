// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/volumelist.h"

#include <pwd.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <string_view>

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Below this folder, and not the folder itself.
bool IsBelow(const std::string& path, const std::string& folder) {
  // The slash keeps "/media/annabel/C" out of "/media/anna", and the length test wants at least
  // one character after it, so "/media/anna/" does not count as below.
  return path.size() > folder.size() + 1 && StartsWith(path, folder + "/");
}

bool IsNetworkFileSystem(const std::string& type) {
  static constexpr std::array<std::string_view, 17> kNetwork = {
      "nfs",  "nfs4",      "cifs",   "smb3",  "smbfs", "ncpfs", "9p",   "afs",     "ceph",
      "coda", "glusterfs", "lustre", "davfs", "sshfs", "ocfs2", "gfs2", "orangefs"};
  return std::find(kNetwork.begin(), kNetwork.end(), type) != kNetwork.end();
}

// File systems with nothing of a recording card on them: kernel views, memory, images of the
// system itself. FUSE file systems other than the block-backed "fuseblk" (NTFS, exFAT drivers)
// are remote shares, desktop bridges or archives.
bool IsPseudoFileSystem(const std::string& type) {
  static constexpr std::array<std::string_view, 28> kPseudo = {
      "proc",        "sysfs",     "tmpfs",      "devtmpfs",  "devpts",   "cgroup",     "cgroup2",
      "overlay",     "squashfs",  "autofs",     "ramfs",     "debugfs",  "securityfs", "fusectl",
      "mqueue",      "hugetlbfs", "bpf",        "tracefs",   "configfs", "pstore",     "efivarfs",
      "binfmt_misc", "nsfs",      "rpc_pipefs", "selinuxfs", "nfsd",     "rootfs",     "fuse"};
  if (type.empty()) return true;
  // The dot matters: "fuse.sshfs" is refused here, while "fuseblk" goes on to the list, which does
  // not hold it.
  if (StartsWith(type, "fuse.")) return true;
  return std::find(kPseudo.begin(), kPseudo.end(), type) != kPseudo.end();
}

// Mount points that belong to the installed system even when their disk says "removable"
// (a system installed on a USB stick).
bool IsSystemPath(const std::string& path) {
  // Keep the array size equal to the number of entries. A spare slot would be an empty string, and
  // its prefix test would then look for "/", which every absolute path starts with.
  static constexpr std::array<std::string_view, 18> kSystem = {
      "/boot", "/efi", "/usr", "/var", "/etc",  "/home", "/opt", "/srv", "/tmp",
      "/proc", "/sys", "/dev", "/run", "/snap", "/root", "/lib", "/nix", "/gnu"};
  if (path == "/") return true;
  for (std::string_view system : kSystem) {
    if (path == system || StartsWith(path, std::string(system) + "/")) return true;
  }
  return false;
}

std::string LastComponent(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

bool IsUsersMediaPath(const std::string& path, const std::string& userName) {
  // Without a name, the removable flag alone decides in SelectVolumes.
  if (userName.empty()) return false;
  return IsBelow(path, "/media/" + userName) || IsBelow(path, "/run/media/" + userName);
}

// The block device's own "removable" flag; a partition asks the disk it is part of.
bool IsRemovableDevice(const QString& device) {
  if (!device.startsWith(QLatin1String("/dev/"))) return false;
  QString resolved = QFileInfo(device).canonicalFilePath();
  if (resolved.isEmpty()) resolved = device;
  // The sysfs link of a partition resolves to a folder inside its disk's, such as block/sdb/sdb1,
  // so dropping the last component below leads to the disk, which holds the flag.
  QString sysPath = QFileInfo(QStringLiteral("/sys/class/block/") + QFileInfo(resolved).fileName())
                        .canonicalFilePath();
  if (sysPath.isEmpty()) return false;
  if (QFileInfo::exists(sysPath + QStringLiteral("/partition"))) {
    sysPath = QFileInfo(sysPath).path();
  }
  QFile flag(sysPath + QStringLiteral("/removable"));
  if (!flag.open(QIODevice::ReadOnly)) return false;
  return flag.read(4).trimmed() == "1";
}

}  // namespace

VolumeList SelectVolumes(const std::vector<MountDescription>& mounts, const std::string& userName) {
  VolumeList list;
  std::set<std::string> seen;
  for (const MountDescription& mount : mounts) {
    const std::string& path = mount.mountPath;
    if (!mount.ready || path.empty() || path == "/") continue;
    if (IsNetworkFileSystem(mount.fsType) || IsPseudoFileSystem(mount.fsType)) continue;
    // The media folder is enough on its own, since many USB hard disks report themselves as not
    // removable. It also lets in the user's part of /run/media, though IsSystemPath counts /run as
    // the system's.
    bool offered = IsUsersMediaPath(path, userName) || (mount.removable && !IsSystemPath(path));
    // Refused mounts never reach the insert, so they don't block a later one with the same path;
    // of several offered ones the first wins.
    if (!offered || !seen.insert(path).second) continue;
    std::string label = mount.label.empty() ? LastComponent(path) : mount.label;
    list.entries.push_back({path, path + "    [" + label + "]", mount.removable});
  }
  std::sort(list.entries.begin(), list.entries.end(),
            [](const VolumeEntry& a, const VolumeEntry& b) { return a.mountPath < b.mountPath; });
  // Later hits overwrite earlier ones: removable, removable, fixed gives 1. With none removable,
  // the last index is taken below, which is -1 for an empty list.
  for (int i = 0; i < static_cast<int>(list.entries.size()); ++i) {
    if (list.entries[i].removable) list.preselected = i;
  }
  if (list.preselected < 0) list.preselected = static_cast<int>(list.entries.size()) - 1;
  return list;
}

std::vector<MountDescription> ReadMountedVolumes() {
  std::vector<MountDescription> mounts;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    MountDescription mount;
    mount.mountPath = volume.rootPath().toStdString();
    mount.device = volume.device().toStdString();
    mount.fsType = volume.fileSystemType().toStdString();
    mount.label = volume.name().toStdString();
    mount.removable = IsRemovableDevice(QString::fromLocal8Bit(volume.device()));
    mount.ready = volume.isValid() && volume.isReady();
    mounts.push_back(std::move(mount));
  }
  return mounts;
}

std::string CurrentUserName() {
  // The account of the effective user id comes first; USER is read only if that lookup gives no
  // name, and the result is empty if USER is unset too.
  if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name != nullptr) {
    return pw->pw_name;
  }
  const char* user = std::getenv("USER");
  return user ? user : "";
}
