// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/recording/tarvikaviparser.h"

#include <algorithm>
#include <cstring>

#include "core/recording/isobox.h"
#include "core/trace.h"

namespace {
constexpr uint32_t kRiff = FourCC("RIFF");
constexpr uint32_t kList = FourCC("LIST");
constexpr uint32_t kHdrl = FourCC("hdrl");
constexpr uint32_t kStrl = FourCC("strl");
constexpr uint32_t kAvih = FourCC("avih");
constexpr uint32_t kMovi = FourCC("movi");
constexpr uint32_t kInfo = FourCC("INFO");
constexpr uint32_t kStrh = FourCC("strh");
constexpr uint32_t kStrf = FourCC("strf");
constexpr uint32_t kVids = FourCC("vids");
constexpr uint32_t kAuds = FourCC("auds");
constexpr uint32_t kGps0 = FourCC("gps0");
constexpr uint32_t kGsen = FourCC("gsen");
constexpr uint32_t kGpsa = FourCC("gpsa");
constexpr uint32_t kGsea = FourCC("gsea");
constexpr uint32_t kIdit = FourCC("IDIT");
constexpr uint32_t kIndx = FourCC("indx");
constexpr uint32_t kJunk = FourCC("JUNK");
constexpr uint32_t kIdx1 = FourCC("idx1");

// Upper bounds on the bytes taken from each header; a shorter chunk leaves the rest of its buffer
// zero.
constexpr size_t kMainHeaderSize = 56;
constexpr size_t kStreamHeaderSize = 64;
constexpr size_t kFormatSize = 40;
}  // namespace

int CTarvikAviParser::LoadFromm_file(const std::string& path) {
  return RunParse(path, "CTarvikAviParser", [this] { return Scan(); });
}

// Identifiers are compared as the four bytes in file order.
uint32_t CTarvikAviParser::ReadId() {
  // Bytes missing at the end of the file stay zero, so a tail of under four bytes matches no known
  // id.
  uint8_t id[4] = {};
  m_file.Read(id, sizeof id);
  return BigEndian32(id);
}

uint32_t CTarvikAviParser::ReadSize() {
  uint8_t size[4] = {};
  m_file.Read(size, sizeof size);
  return LittleEndian32(size);
}

bool CTarvikAviParser::Scan() {
  m_file.Seek(0);
  uint32_t id = ReadId();
  uint32_t riffSize = ReadSize();
  if (id != kRiff) {
    TRACE("Not start with 'Riff'\r\n");
    return false;
  }
  TRACE("Start with 'Riff'\r\n");
  TRACE("uiRiffSize : %d\r\n", riffSize);

  uint64_t position = m_file.GetPosition();
  while (position < m_ullFileLength) {
    m_file.Seek(position);
    id = ReadId();
    TRACE("[%s]", FourCCText(id).c_str());
    uint64_t next = position + 4;  // unknown data is stepped through 4 bytes at a time
    switch (id) {
      case kList: {
        TRACE("With FourCC 'LIST'\r\n");
        uint32_t size = ReadSize();
        uint64_t listEnd = m_file.GetPosition() + size;
        uint32_t type = ReadId();
        TRACE("%s", FourCCText(type).c_str());
        next = listEnd;
        switch (type) {
          case kHdrl:
            TRACE("With FourCC 'hdrl\r\n");
            next = m_file.GetPosition();
            break;
          case kStrl:
            TRACE("With FourCC 'strl'\r\n");
            next = m_file.GetPosition();
            break;
          case kAvih:
            TRACE("With FourCC 'avih' 0\r\n");
            next = m_file.GetPosition();
            break;
          case kMovi:
            TRACE("With FourCC 'movi'\r\n");
            if (listEnd > m_ullFileLength) m_bTruncated = true;
            break;
          case kInfo:
            TRACE("With FourCC 'INFO\r\n");
            break;
          default:
            TRACE("UNKNOWN FCC\r\n");
            break;
        }
        break;
      }
      case kAvih:
        ReadMainHeader();
        next = m_file.GetPosition();
        break;
      case kStrh:
        TRACE("With FourCC 'strh\r\n");
        ReadStreamHeader();
        next = m_file.GetPosition();
        break;
      case kGps0: {
        uint32_t size = ReadSize();
        uint64_t data = m_file.GetPosition();
        m_ullGpsOffset = data;
        m_uiGpsSize = size;
        TRACE("With FourCC 'gps0'\r\n");
        TRACE("gps0 size : %d\r\n", size);
        ReadGps0Records(size);
        next = data + uint64_t(sizeof(GpsInfo)) * (size / sizeof(GpsInfo));
        break;
      }
      case kGsen: {
        uint32_t size = ReadSize();
        uint64_t data = m_file.GetPosition();
        m_ullGsensorOffset = data;
        m_uiGsensorSize = size;
        TRACE("With FourCC 'gsen'\r\n");
        TRACE("gps0 size : %d\r\n", size);
        next = data + uint64_t(sizeof(GSensorSample)) * (size / sizeof(GSensorSample));
        break;
      }
      case kGpsa:
      case kGsea: {
        uint32_t size = ReadSize();
        uint64_t data = m_file.GetPosition();
        // Always 4 bytes, even from a shorter chunk.
        m_file.Read(id == kGpsa ? m_abyGpsParam : m_abyGsensorParam, 4);
        next = data + size;
        break;
      }
      case kIdit: {
        uint32_t size = ReadSize();
        uint64_t data = m_file.GetPosition();
        ReadIdit(size);
        next = data + size;
        break;
      }
      case kIndx:
      case kJunk:
      case kIdx1: {
        uint32_t size = ReadSize();
        next = m_file.GetPosition() + size;
        break;
      }
      default:
        break;
    }
    position = next;
  }
  return true;
}

void CTarvikAviParser::ReadMainHeader() {
  TRACE("'avih 1\n");
  uint32_t size = ReadSize();
  TRACE("sAviHeader size = %d\n", static_cast<int>(kMainHeaderSize));
  uint8_t header[kMainHeaderSize] = {};
  // A header that ends before the frame count leaves it zero, and RunParse refuses the resulting
  // zero duration.
  m_file.Read(header, std::min<size_t>(size, sizeof header));
  const uint32_t microSecPerFrame = LittleEndian32(header);
  const uint32_t totalFrames = LittleEndian32(header + 16);
  TRACE("sAviHeader.dwMicroSecPerFrame %d\n", microSecPerFrame);
  TRACE("sAviHeader.dwTotalFrames %d\n", totalFrames);
  TRACE("sAviHeader.dwRate %d\n", LittleEndian32(header + 44));
  TRACE("sAviHeader.dwScale %d\n", LittleEndian32(header + 40));
  // Widened: a 32-bit product overflows after about 71 minutes at 30 frames per second.
  const uint64_t ms = uint64_t(microSecPerFrame) * totalFrames / 1000;
  m_uiDurationMs = static_cast<uint32_t>(std::min<uint64_t>(ms, UINT32_MAX));
  // 33333 microseconds times 9000 frames gives 299997 ms, kept here as 299 whole seconds.
  m_tsDuration = m_uiDurationMs / 1000;
}

void CTarvikAviParser::ReadStreamHeader() {
  uint32_t size = ReadSize();
  uint8_t header[kStreamHeaderSize] = {};
  m_file.Read(header, std::min<size_t>(size, sizeof header));
  const uint32_t type = BigEndian32(header);
  if (type == kVids) {
    // The format chunk must come next; otherwise width and height stay as they were.
    if (ReadId() != kStrf) return;
    uint32_t formatSize = ReadSize();
    uint8_t format[kFormatSize] = {};
    m_file.Read(format, std::min<size_t>(formatSize, sizeof format));
    // Kept as their low 16 bits, so a top-down frame's negative height reads large.
    m_usWidth = static_cast<uint16_t>(LittleEndian32(format + 4));
    // A height of -1080 is kept as 64456.
    m_usHeight = static_cast<uint16_t>(LittleEndian32(format + 8));
    TRACE("video width %d\n", m_usWidth);
    TRACE("video height %d\n", m_usHeight);
  } else if (type == kAuds) {
    if (ReadId() != kStrf) return;
    uint32_t formatSize = ReadSize();
    // Jumped over so that the scan does not take audio format bytes for chunk ids.
    m_file.Seek(m_file.GetPosition() + formatSize);
  }
}
