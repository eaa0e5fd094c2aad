// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/recording/tarvikvideoparser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/recording/tarvik3gpparser.h"
#include "core/recording/tarvikaviparser.h"
#include "core/recording/tarvikisomediaparser.h"
#include "core/recording/timeutil.h"
#include "core/trace.h"

CTarvikVideoParser::CTarvikVideoParser() = default;
CTarvikVideoParser::~CTarvikVideoParser() = default;

unsigned CTarvikVideoParser::NormalisedGpsRate() {
  // The correction is written back, so later users of the parameter bytes see it too: 0 and 25
  // both become 1.
  if (m_abyGpsParam[0] == 0 || m_abyGpsParam[0] > 10) m_abyGpsParam[0] = 1;
  return m_abyGpsParam[0];
}

void CTarvikVideoParser::ReadGps0Records(uint32_t size) {
  const uint32_t count = size / sizeof(GpsInfo);
  // The whole block in one read (no more than the file still holds), then record by record.
  const uint64_t left = m_file.GetLength() - std::min(m_file.GetPosition(), m_file.GetLength());
  const size_t wanted =
      static_cast<size_t>(std::min<uint64_t>(uint64_t(count) * sizeof(GpsInfo), left));
  // Only the bytes the read got are looked at: the block needs no zeroing.
  const std::unique_ptr<uint8_t[]> block = std::make_unique_for_overwrite<uint8_t[]>(wanted);
  const size_t got = m_file.Read(block.get(), wanted);
  auto take = [&](uint32_t i) {
    const size_t at = size_t(i) * sizeof(GpsInfo);
    const size_t n = at < got ? std::min(sizeof(GpsInfo), got - at) : 0;
    // A short read at the end of the file updates only the bytes it got.
    std::memcpy(&m_record, block.get() + at, n);
    return n;
  };
  // The records the read reached; past them nothing changes any more.
  const uint32_t reached = static_cast<uint32_t>(
      std::min<uint64_t>(count, (got + sizeof(GpsInfo) - 1) / sizeof(GpsInfo)));
  uint32_t i = 0;
  for (; i < reached && !m_bTimeFound; ++i) {
    take(i);
    if (m_record.byYear != 0) {
      const GpsInfo& r = m_record;
      if (IsValidDateTime(2000 + r.byYear, r.byMonth, r.byDay, r.byHour, r.byMinute, r.bySecond)) {
        unsigned rate = NormalisedGpsRate();
        m_tmBegin =
            LocalTimeToTime(2000 + r.byYear, r.byMonth, r.byDay, r.byHour, r.byMinute, r.bySecond) -
            static_cast<int64_t>(i / rate);
      }
      m_bTimeFound = true;
    }
  }
  // With the time known, only the last record read stays in m_record: the one before it first
  // when the last is cut short.
  if (i < reached) {
    if (take(reached - 1) < sizeof(GpsInfo) && reached - 1 > i) {
      take(reached - 2);
      take(reached - 1);
    }
  }
}

void CTarvikVideoParser::ReadIdit(uint32_t size) {
  // The text is a fixed "YYYY-MM-DD hh:mm:ss"; a longer payload is cut so the buffer keeps
  // its terminating zero.
  char text[64] = {};
  size_t n = m_file.Read(text, std::min<size_t>(size, sizeof text - 1));
  m_bTimeFound = true;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::sscanf(text, "%04d-%02d-%02d %02d:%02d:%02d", &year, &month, &day, &hour, &minute, &second);
  if (IsValidDateTime(year, month, day, hour, minute, second)) {
    m_tmBegin = LocalTimeToTime(year, month, day, hour, minute, second);
    TRACE("CTIME format %s\n", FormatLocalTime(m_tmBegin, "Begin : %Y-%m-%d %H:%M:%S").c_str());
    TRACE("date ---> %04d/%02d/%02d %02d:%02d:%02d\n", year, month, day, hour, minute, second);
  } else {
    TRACE("IDIT time is invalid\n");
    m_bTimeFound = false;
  }
  TRACE("%s\r\n", tarvik::TraceEscaped(text, strnlen(text, n)).c_str());
  TRACE("With FourCC 'IDIT'\r\n");
}

int CTarvikVideoParser::LoadFromOpenFile(CParserFile& file, const std::string& path) {
  m_pSharedFile = &file;
  const int result = LoadFromm_file(path);
  m_pSharedFile = nullptr;
  return result;
}

int CTarvikVideoParser::RunParse(const std::string& path, const char* readerName,
                                 const std::function<bool()>& walk) {
  // A shared file is the caller's: it is borrowed for the walk and handed back open.
  struct Borrow {
    CParserFile& own;
    CParserFile* shared;
    Borrow(CParserFile& o, CParserFile* s) : own(o), shared(s) {
      if (shared) own.Swap(*shared);
    }
    ~Borrow() {
      if (shared) own.Swap(*shared);
    }
    void Close() {
      if (!shared) own.Close();
    }
  } borrow(m_file, m_pSharedFile);
  try {
    std::string error;
    if (!m_pSharedFile && !m_file.Open(path, error)) {
      TRACE("%s::LoadFromm_file open srouce m_file %s error!:", readerName, path.c_str());
      TRACE("%.1024s", error.c_str());
      return -1;
    }
    if (m_pFileStatus) m_file.FillStatus(*m_pFileStatus);
    m_ullFileLength = m_file.GetLength();
    m_bTimeFound = false;
    m_bTruncated = false;
    std::memset(&m_record, 0, sizeof m_record);

    const bool headerOk = walk();
    borrow.Close();
    if (!headerOk) return -1;
    if (!m_bTimeFound) m_tmBegin = 0;
    m_tsDuration = m_uiDurationMs / 1000;

    if (m_usWidth == 0 || m_usHeight == 0 || m_uiDurationMs == 0 || m_bTruncated) return -1;

    if (m_pVideoInfo) {
      VideoFileInfo& v = *m_pVideoInfo;
      v.ullGpsOffset = m_ullGpsOffset;
      v.uiGpsSize = m_uiGpsSize;
      v.ullGsensorOffset = m_ullGsensorOffset;
      v.uiGsensorSize = m_uiGsensorSize;
      v.uiGpsCount = m_uiGpsCount;
      v.usWidth = m_usWidth;
      v.usHeight = m_usHeight;
      v.tmBegin = m_tmBegin;
      v.tsDuration = m_tsDuration;
      v.uiDurationMs = m_uiDurationMs;
      v.ullFileSize = m_ullFileLength;
      std::memcpy(v.abyGpsParam, m_abyGpsParam, 4);
      std::memcpy(v.abyGsensorParam, m_abyGsensorParam, 4);
    }
    return (m_record.abyTrailer[0] == kGpsTrailer0 && m_record.abyTrailer[1] == kGpsTrailer1) ? 0
                                                                                              : -1;
  } catch (const CParserFileError& e) {
    TRACE("%.1024s", e.what());
  } catch (...) {
  }
  borrow.Close();
  return -1;
}

VideoContainer ContainerForFileName(const std::string& name) {
  // Compares the last four characters with ASCII letters raised to upper case, so ".mp4" matches;
  // names shorter than four characters match nothing and end as Mov3gp.
  auto endsWith = [&](const char* ext) {
    if (name.size() < 4) return false;
    for (size_t i = 0; i < 4; ++i) {
      char c = name[name.size() - 4 + i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != ext[i]) return false;
    }
    return true;
  };
  if (endsWith(".AVI")) return VideoContainer::Avi;
  if (endsWith(".MP4")) return VideoContainer::Mp4;
  return VideoContainer::Mov3gp;
}

std::unique_ptr<CTarvikVideoParser> CreateVideoParser(const std::string& fileName) {
  switch (ContainerForFileName(fileName)) {
    case VideoContainer::Avi:
      return std::make_unique<CTarvikAviParser>();
    case VideoContainer::Mp4:
      return std::make_unique<CTarvikMp4Parser>();
    case VideoContainer::Mov3gp:
      break;
  }
  return std::make_unique<CTarvik3gpParser>();
}

// Only the MP4 reader can leave the GPS offset pointing at a table of 32-bit positions instead of
// at the records. The answer rests on the name alone, without opening the file.
bool HasGpsOffsetTable(const std::string& fileName) {
  return ContainerForFileName(fileName) == VideoContainer::Mp4;
}
