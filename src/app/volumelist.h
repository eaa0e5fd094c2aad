// SPDX-License-Identifier: GPL-3.0-or-later
// Which mounted volumes the open dialog offers as drives: the user's removable and external
// media, never the system's own, network or pseudo file systems. The choice is a pure function
// over mount descriptions so it can be checked without real devices.
#pragma once

#include <string>
#include <vector>

// One mounted file system as the system reports it.
struct MountDescription {
  std::string mountPath;   // where it is mounted, e.g. "/media/anna/CARD"
  std::string device;      // e.g. "/dev/sdb1"
  std::string fsType;      // e.g. "vfat", "nfs4", "fuse.sshfs"
  std::string label;       // volume name; may be empty
  bool removable = false;  // the block device says its medium can be taken out
  bool ready = true;       // mounted and readable
};

struct VolumeEntry {
  std::string mountPath;  // what the library opens
  std::string text;       // "mount path    [label]"
  bool removable = false;
};

struct VolumeList {
  std::vector<VolumeEntry> entries;  // sorted by mount path
  int preselected = -1;              // the last removable entry, else the last entry; -1 if none
};

// The drives the open dialog lists, out of all mounts, for the user named userName.
VolumeList SelectVolumes(const std::vector<MountDescription>& mounts, const std::string& userName);

// The mounts of this machine right now (QStorageInfo plus the block devices' removable flag).
std::vector<MountDescription> ReadMountedVolumes();

// The user the media folders /media/<user> and /run/media/<user> belong to.
std::string CurrentUserName();
