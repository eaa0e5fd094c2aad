// File-system steps of the library's file operations, written so that a failure never costs a
// recording: renames that refuse to replace, and copies that appear under their name only
// once they are complete on disk.
#pragma once

#include <string>

// True when the file exists and its owner has no write permission (the "read-only" lock).
bool IsReadOnlyFile(const std::string& path);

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
// killed; a partial file another copy is still writing is kept. The number removed.
int RemoveStalePartFiles(const std::string& target);

// Copies from to to, replacing an existing to. The data goes to a hidden temporary file beside
// to, which is flushed to disk and only then renamed over to; on any failure the temporary file
// is removed and to is left as it was. The copy keeps the source's permission bits and times.
bool CopyFileReplacing(const std::string& from, const std::string& to, std::string& error);

// A new, empty, hidden file in the folder of target for writing target's content; its path.
// Empty, with the reason in error, when it cannot be created.
std::string CreateTempFileBeside(const std::string& target, std::string& error);

// Flushes the finished temporary file to disk and renames it over target; removes it when
// either step fails.
bool CommitTempFile(const std::string& tempPath, const std::string& target, std::string& error);
