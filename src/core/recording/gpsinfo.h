// SPDX-License-Identifier: GPL-3.0-or-later
// Telemetry records as the camera stores them inside a recording, and what a reader reports.
#pragma once

#include <cstdint>
#include <ctime>

#pragma pack(push, 1)
// One GPS fix, 32 bytes little-endian. Coordinates are NMEA-style ddmm.mmmm doubles.
struct GpsInfo {
  double dblLatitude;
  double dblLongitude;
  int32_t iAltitude;
  uint16_t usSpeed;  // km/h
  uint8_t byYear;
  uint8_t byMonth;
  uint8_t byDay;
  uint8_t byHour;
  uint8_t byMinute;
  uint8_t bySecond;
  uint8_t byDirection;  // heading in units of 2 degrees
  uint8_t byValid;      // bit 0: the fix is valid
  uint8_t abyTrailer[2];
};

// One three-axis sample; G = value * range / 128.
struct GSensorSample {
  int8_t x;
  int8_t y;
  int8_t z;
};
#pragma pack(pop)

static_assert(sizeof(GpsInfo) == 32);

// Bit 0 of byValid: the receiver had a fix.
inline constexpr uint8_t kGpsFixValid = 0x01;
inline bool IsValidFix(const GpsInfo& fix) { return (fix.byValid & kGpsFixValid) != 0; }
static_assert(sizeof(GSensorSample) == 3);

inline constexpr uint8_t kGpsTrailer0 = 0xAB;
inline constexpr uint8_t kGpsTrailer1 = 0xCD;

// What a reader reports about one recording. Zero-filled by the caller before parsing.
struct VideoFileInfo {
  uint64_t ullGpsOffset;
  uint32_t uiGpsSize;
  uint64_t ullGsensorOffset;
  uint32_t uiGsensorSize;
  uint32_t uiGpsCount;  // entries of the MP4 GPS track's offset table; 0 for packed gps0 data
  uint16_t usWidth;
  uint16_t usHeight;
  int64_t tmBegin;      // seconds since 1970, 0 = no start time
  int64_t tsDuration;   // whole seconds
  uint32_t uiDurationMs;
  uint64_t ullFileSize;
  uint8_t abyGpsParam[4];      // byte 0: fixes per second
  uint8_t abyGsensorParam[4];  // byte 0: samples per second, byte 1: range in G (0 = 8)
};

// The status of the opened file, filled when a reader opens it.
struct CFileStatus {
  char m_szFullName[4096];
  int64_t m_ctime;
  int64_t m_mtime;
  int64_t m_atime;
  uint64_t m_size;
  uint8_t m_attribute;
};

enum : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrDirectory = 0x10,
};
