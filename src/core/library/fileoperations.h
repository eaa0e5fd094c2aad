// SPDX-License-Identifier: GPL-3.0-or-later
// File-system steps of the library's file operations, written so that a failure never costs a
// recording: renames that refuse to replace, and copies that appear under their name only
// once they are complete on disk.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <sys/types.h>

// Why a file step failed, for the user, in the interface language: the table's words for a full
// disk, a missing permission, a write-protected medium, a file too large for the destination and
// a name too long; the system's own text for anything else.
std::string FileErrorReason(int errorNumber);

// Adds (readOnly false) or removes (true) the owner's write permission, keeping the other
// permission bits. Never through a symbolic link: a link's target may lie anywhere, so a link
// is refused. False, with the reason in error, when the mode cannot be changed.
bool SetReadOnlyFile(const std::string& path, bool readOnly, std::string& error);

// True when the directory entry path lies in root or below it once every link on the way is
// resolved; the entry itself may be a link (it is the link that would be removed or renamed).
// False when either cannot be resolved.
bool IsEntryInsideFolder(const std::string& path, const std::string& root);

// Renames from to to, failing (EEXIST in error) when to already exists instead of replacing it.
bool RenameNoReplace(const std::string& from, const std::string& to, std::string& error);

// Removes the hidden partial files that CopyFileReplacing left for target when its process was
// killed; a partial file another copy is still writing is kept (counted in *live when given).
// The number removed.
int RemoveStalePartFiles(const std::string& target, int* live = nullptr);

// How a long copy is watched and stopped from another thread. Both members may be empty.
struct CopyControl {
  // Checked between chunks; once set, the copy stops and fails with ECANCELED.
  const std::atomic<bool>* cancel = nullptr;
  // Bytes of the current file copied so far, after each chunk.
  std::function<void(uint64_t bytes)> progress;
};

// Copies from to to, replacing an existing to. The data goes to a hidden temporary file beside
// to, which is flushed to disk and only then renamed over to; on any failure (a cancel
// included) the temporary file is removed and to is left as it was. The copy keeps the
// source's permission bits and times. errorNumber, when given, receives the errno of a failure.
bool CopyFileReplacing(const std::string& from, const std::string& to, std::string& error,
                       const CopyControl& control = {}, int* errorNumber = nullptr);

// Writes size bytes of data as target, replacing an existing target only once the new content
// is complete on disk: written to a hidden temporary file beside target, flushed, checked (its
// size, and isComplete on the written file when given), then renamed over target. On failure
// target is left as it was, the temporary file is removed and error says why.
bool WriteFileReplacing(const std::string& target, const void* data, size_t size,
                        std::string& error,
                        const std::function<bool(const std::string&)>& isComplete = {});

// The mode a file written for the user gets: 0666 less the process's umask. Temporary files
// beside a target are created with it, so copies, clips, exports and snapshots end up as the
// user's other files do; settings and secrets are written private on their own paths.
mode_t UserFileMode();

// A new, empty, hidden file in the folder of target for writing target's content; its path.
// Empty, with the reason in error, when it cannot be created.
std::string CreateTempFileBeside(const std::string& target, std::string& error);

// Flushes the finished temporary file to disk and renames it over target; removes it when
// either step fails.
bool CommitTempFile(const std::string& tempPath, const std::string& target, std::string& error);
