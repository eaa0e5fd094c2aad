// SPDX-License-Identifier: GPL-3.0-or-later
// The recording readers: one-shot parsers that find a recording's start time, duration, picture
// size and where its telemetry blocks lie. The container walks live in the derived readers; the
// rules every container shares (start time, validation, trailer check) live here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/recording/gpsinfo.h"
#include "core/recording/parserfile.h"

class CTarvikVideoParser {
 public:
  CTarvikVideoParser();
  virtual ~CTarvikVideoParser();
  CTarvikVideoParser(const CTarvikVideoParser&) = delete;
  CTarvikVideoParser& operator=(const CTarvikVideoParser&) = delete;

  // Where the reader puts what it finds, and the file's status; both may be null.
  void SetVideoInfo(VideoFileInfo* info) { m_pVideoInfo = info; }
  void SetFileStatus(CFileStatus* status) { m_pFileStatus = status; }
  // 0 when the recording is usable (and the info was filled), -1 when it is not.
  virtual int LoadFromm_file(const std::string& path) = 0;
  // LoadFromm_file on a file already open at path, with what it has read and kept: the reader
  // opens nothing, and hands the file back open.
  int LoadFromOpenFile(CParserFile& file, const std::string& path);

 protected:
  // Runs the steps every reader shares around walk(), which checks the first header (false
  // on mismatch) and walks the container.
  int RunParse(const std::string& path, const char* readerName, const std::function<bool()>& walk);

  // A gps0 block at the file position: reads its records one by one into m_record and takes
  // the start time from the first dated one.
  void ReadGps0Records(uint32_t size);
  // An IDIT payload of the given length at the file position.
  void ReadIdit(uint32_t size);
  // The gpsa byte 0 as the start-time rules use it: 0 or above 10 means 1, stored back.
  unsigned NormalisedGpsRate();

  CParserFile m_file;
  CParserFile* m_pSharedFile = nullptr;  // the caller's file while LoadFromOpenFile runs
  int64_t m_tmBegin = 0;
  int64_t m_tsDuration = 0;
  uint32_t m_uiDurationMs = 0;
  uint64_t m_ullGpsOffset = 0;
  uint32_t m_uiGpsSize = 0;
  uint32_t m_uiGpsCount = 0;
  uint16_t m_usWidth = 0;
  uint16_t m_usHeight = 0;
  uint64_t m_ullGsensorOffset = 0;
  uint32_t m_uiGsensorSize = 0;
  uint32_t m_uiThumbSize = 0;
  uint64_t m_ullThumbOffset = 0;
  uint64_t m_ullFileLength = 0;
  uint8_t m_abyGpsParam[4] = {};
  uint8_t m_abyGsensorParam[4] = {};
  VideoFileInfo* m_pVideoInfo = nullptr;
  CFileStatus* m_pFileStatus = nullptr;

  // Walk state.
  bool m_bTimeFound = false;
  bool m_bTruncated = false;
  GpsInfo m_record{};  // always the last GPS record read; its trailer decides the result
};

enum class VideoContainer { Mp4, Mov3gp, Avi };

// The one place that maps a file name to its reader: ".AVI" and ".MP4" (any case) pick their
// readers, every other name the MOV/3GP reader.
VideoContainer ContainerForFileName(const std::string& name);
std::unique_ptr<CTarvikVideoParser> CreateVideoParser(const std::string& fileName);

// True when the GPS data of this recording is the MP4 track's table of record offsets.
bool HasGpsOffsetTable(const std::string& fileName);

// Four-character codes compared as raw bytes.
constexpr uint32_t FourCC(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}
