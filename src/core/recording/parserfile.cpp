// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/recording/parserfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/commonutil.h"

namespace {
constexpr size_t kBufferCapacity = 64 * 1024;
// A read far from the last one starts small: the walks jump over media data to read a header
// of a few bytes, or a single 32-byte fix the GPS track points at. Reads that continue where
// the buffer ended double the read-ahead, so a telemetry block streams in 64 KiB pieces.
constexpr size_t kJumpReadAhead = 256;
}  // namespace

CParserFile::~CParserFile() { Close(); }

bool CParserFile::Open(const std::string& path, std::string& error) {
  Close();
  struct stat st {};
  const int fd = OpenRegularFile(path, &st);
  if (fd < 0) {
    m_openErrno = errno;
    error = m_openErrno == EINVAL ? "not a regular file" : std::strerror(m_openErrno);
    return false;
  }
  m_openErrno = 0;
  m_mtime = st.st_mtime;
  m_fd = fd;
  m_path = path;
  m_length = static_cast<uint64_t>(st.st_size);
  m_position = 0;
  m_bufferStart = 0;
  m_bufferSize = 0;
  m_readAhead = kJumpReadAhead;
  m_lastFillJumped = false;
  // Every byte of the buffer is written by a read before it is used: it needs no zeroing.
  if (!m_buffer) m_buffer = std::make_unique_for_overwrite<uint8_t[]>(kBufferCapacity);
  return true;
}

void CParserFile::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_bufferSize = 0;
  m_kept.clear();
}

void CParserFile::Swap(CParserFile& other) noexcept {
  std::swap(m_kept, other.m_kept);
  std::swap(m_openErrno, other.m_openErrno);
  std::swap(m_mtime, other.m_mtime);
  std::swap(m_fd, other.m_fd);
  std::swap(m_path, other.m_path);
  std::swap(m_length, other.m_length);
  std::swap(m_position, other.m_position);
  std::swap(m_buffer, other.m_buffer);
  std::swap(m_bufferStart, other.m_bufferStart);
  std::swap(m_bufferSize, other.m_bufferSize);
  std::swap(m_readAhead, other.m_readAhead);
  std::swap(m_lastFillJumped, other.m_lastFillJumped);
  std::swap(m_fillAsked, other.m_fillAsked);
  std::swap(m_usedEnd, other.m_usedEnd);
}

void CParserFile::Preload(uint64_t start, size_t size) {
  if (m_fd < 0) throw CParserFileError("file not open");
  if (start >= m_length) return;
  size = static_cast<size_t>(std::min<uint64_t>(size, m_length - start));
  if (size == 0 || IsPreloaded(start, size)) return;
  Kept kept;
  kept.start = start;
  kept.bytes = std::make_unique_for_overwrite<uint8_t[]>(size);
  size_t got = 0;
  while (got < size) {
    ssize_t n = ::pread(m_fd, kept.bytes.get() + got, size - got, static_cast<off_t>(start + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw CParserFileError(std::strerror(errno));
    }
    if (n == 0) break;  // the file shrank under us
    got += static_cast<size_t>(n);
  }
  kept.size = got;
  if (got > 0) m_kept.push_back(std::move(kept));
}

bool CParserFile::IsPreloaded(uint64_t start, uint64_t size) const {
  for (const Kept& k : m_kept)
    if (start >= k.start && start - k.start <= k.size && size <= k.size - (start - k.start))
      return true;
  return false;
}

const CParserFile::Kept* CParserFile::KeptAt(uint64_t position) const {
  for (const Kept& k : m_kept)
    if (position >= k.start && position - k.start < k.size) return &k;
  return nullptr;
}

void CParserFile::FillStatus(CFileStatus& status) const {
  struct stat st {};
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return;
  std::memset(&status, 0, sizeof status);
  std::strncpy(status.m_szFullName, m_path.c_str(), sizeof status.m_szFullName - 1);
  status.m_ctime = st.st_ctime;
  status.m_mtime = st.st_mtime;
  status.m_atime = st.st_atime;
  status.m_size = static_cast<uint64_t>(st.st_size);
  if (!(st.st_mode & S_IWUSR)) status.m_attribute |= kAttrReadOnly;
  const char* slash = std::strrchr(m_path.c_str(), '/');
  if ((slash ? slash[1] : m_path[0]) == '.') status.m_attribute |= kAttrHidden;
}

size_t CParserFile::Fill(uint64_t position, size_t count) {
  // Only a read that picks up (nearly) where the buffer ended counts as streaming; fixes read
  // one by one at a stride through the media data must not grow the read-ahead.
  const bool continues = m_bufferSize > 0 && position >= m_bufferStart + m_bufferSize &&
                         position < m_bufferStart + m_bufferSize + kJumpReadAhead;
  // A jump whose read-ahead went unused is followed by another jump: the caller is picking
  // records scattered through the media data (a GPS track's fixes, one per position-table
  // entry), so this read fetches what was asked and no more. Box walks use what a jump read
  // brought along and keep their read-ahead.
  const bool scattered = !continues && m_bufferSize > 0 && m_lastFillJumped &&
                         m_usedEnd <= m_bufferStart + m_fillAsked;
  m_readAhead = continues ? std::min(m_readAhead * 2, kBufferCapacity) : kJumpReadAhead;
  // A read that goes on past the end of a kept range streams as if that range had been read
  // through the buffer.
  bool afterKept = false;
  for (const Kept& k : m_kept)
    if (!continues && k.start + k.size == position) {
      m_readAhead = std::min(std::max(k.size, kJumpReadAhead), kBufferCapacity);
      afterKept = true;
    }
  size_t want = scattered && !afterKept ? count : std::max(count, m_readAhead);
  want = static_cast<size_t>(std::min<uint64_t>(want, m_length - position));
  want = std::min(want, kBufferCapacity);
  m_lastFillJumped = !continues && !afterKept;
  m_fillAsked = std::min(count, want);
  size_t got = 0;
  while (got < want) {
    ssize_t n = ::pread(m_fd, m_buffer.get() + got, want - got, static_cast<off_t>(position + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      m_bufferSize = 0;
      throw CParserFileError(std::strerror(errno));
    }
    if (n == 0) break;  // the file shrank under us
    got += static_cast<size_t>(n);
  }
  m_bufferStart = position;
  m_bufferSize = got;
  m_usedEnd = position;
  return got;
}

size_t CParserFile::Read(void* buffer, size_t count) {
  if (m_fd < 0) throw CParserFileError("file not open");
  uint8_t* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count && m_position < m_length) {
    if (const Kept* kept = m_kept.empty() ? nullptr : KeptAt(m_position)) {
      const size_t offset = static_cast<size_t>(m_position - kept->start);
      const size_t n = std::min(count - done, kept->size - offset);
      std::memcpy(out + done, kept->bytes.get() + offset, n);
      done += n;
      m_position += n;
      continue;
    }
    if (m_position < m_bufferStart || m_position >= m_bufferStart + m_bufferSize) {
      if (Fill(m_position, count - done) == 0) break;
    }
    size_t offset = static_cast<size_t>(m_position - m_bufferStart);
    size_t n = std::min(count - done, m_bufferSize - offset);
    std::memcpy(out + done, m_buffer.get() + offset, n);
    done += n;
    m_position += n;
    m_usedEnd = std::max(m_usedEnd, m_position);
  }
  return done;
}

void CParserFile::SkipAsRead(uint64_t count) {
  if (m_position >= m_length) return;
  m_position = (m_length - m_position < count) ? m_length : m_position + count;
}
