// SPDX-License-Identifier: GPL-3.0-or-later
// The file a reader walks: positioned reads through a small adaptive buffer, so that walking
// box headers and reading 3-byte samples costs few system calls and media data is never read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/recording/gpsinfo.h"

// A read error (not a short read at the end) while walking a file.
class CParserFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CParserFile {
 public:
  CParserFile() = default;
  ~CParserFile();
  CParserFile(const CParserFile&) = delete;
  CParserFile& operator=(const CParserFile&) = delete;

  // Opens a regular file for reading, never blocking: a FIFO, socket or device is refused
  // ("not a regular file"). On failure returns false and leaves the reason in error.
  bool Open(const std::string& path, std::string& error);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }
  void FillStatus(CFileStatus& status) const;
  // errno of the last failed Open (0 after a successful one).
  int OpenErrno() const { return m_openErrno; }
  // The modification time of the open file, s since 1970.
  int64_t ModifiedTime() const { return m_mtime; }

  // Reads [start, start + size) (clipped to the file) in one go and keeps it: later reads that
  // fall in a kept range are served from memory. A walk keeps the head of a recording and the
  // stretch of boxes after its media data, so that every reader that walks the same headers
  // after it (the camera's reader, a telemetry reader) makes no further system call for them.
  // Throws CParserFileError on an I/O error.
  void Preload(uint64_t start, size_t size);
  // True when [start, start + size) lies in a kept range.
  bool IsPreloaded(uint64_t start, uint64_t size) const;

  // Exchanges two files with everything they hold, so a reader can work on a file another
  // reader already opened and preloaded.
  void Swap(CParserFile& other) noexcept;

  uint64_t GetLength() const { return m_length; }
  uint64_t GetPosition() const { return m_position; }
  void Seek(uint64_t position) { m_position = position; }

  // Reads up to count bytes at the position and advances it by what was read; fewer bytes at
  // the end of the file, 0 at or past it. Throws CParserFileError on an I/O error.
  size_t Read(void* buffer, size_t count);

  // Moves the position as a read of count bytes would, without reading them.
  void SkipAsRead(uint64_t count);

 private:
  size_t Fill(uint64_t position, size_t count);
  struct Kept {
    uint64_t start = 0;
    size_t size = 0;
    std::unique_ptr<uint8_t[]> bytes;  // written by the read before use: never zeroed
  };
  // The kept range holding position, or nullptr.
  const Kept* KeptAt(uint64_t position) const;

  std::vector<Kept> m_kept;
  int m_openErrno = 0;
  int64_t m_mtime = 0;
  int m_fd = -1;
  std::string m_path;
  uint64_t m_length = 0;
  uint64_t m_position = 0;
  std::unique_ptr<uint8_t[]> m_buffer;
  uint64_t m_bufferStart = 0;
  size_t m_bufferSize = 0;
  size_t m_readAhead = 0;
  // How the last fill went, to tell scattered record reads from box walks.
  bool m_lastFillJumped = false;
  size_t m_fillAsked = 0;
  uint64_t m_usedEnd = 0;  // end of what reads took from the buffer since it was filled
};
