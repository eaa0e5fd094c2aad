// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/recording/telemetryblocks.h"

#include <algorithm>
#include <cstring>

#include "core/recording/isobox.h"
#include "core/recording/tarvikvideoparser.h"

namespace {
bool PastEnd(const CParserFile& file, uint64_t offset, uint64_t size) {
  return offset > file.GetLength() || size > file.GetLength() - offset;
}

// What one read may bring in beyond the bytes wanted, and at most in all.
constexpr uint64_t kSlack = 64 * 1024;
constexpr uint64_t kMaxPreload = 8 << 20;

// Reads [from, to) in one go when the bytes wanted in it are most of it.
void PreloadSpan(CParserFile& file, uint64_t from, uint64_t to, uint64_t wanted) {
  if (to <= from || to - from > kMaxPreload) return;
  if (to - from > std::max(kSlack, 8 * wanted)) return;
  file.Preload(from, static_cast<size_t>(to - from));
}
}  // namespace

void PreloadCameraBlocks(CParserFile& file, const std::string& fileName, const VideoFileInfo& info,
                         bool gps, bool gsensor) {
  struct Span {
    uint64_t from, size;
  };
  std::vector<Span> spans;
  if (gsensor && info.uiGsensorSize > 0 &&
      !PastEnd(file, info.ullGsensorOffset, info.uiGsensorSize))
    spans.push_back({info.ullGsensorOffset, info.uiGsensorSize});
  if (gps) {
    uint64_t size = info.uiGpsSize;
    if (HasGpsOffsetTable(fileName) && info.uiGpsCount > 0)
      size = 4ull * std::min<uint32_t>(info.uiGpsCount, info.uiGpsSize / sizeof(GpsInfo));
    if (size > 0 && !PastEnd(file, info.ullGpsOffset, size))
      spans.push_back({info.ullGpsOffset, size});
  }
  if (spans.empty()) return;
  uint64_t from = spans[0].from, to = spans[0].from + spans[0].size, wanted = 0;
  for (const Span& s : spans) {
    from = std::min(from, s.from);
    to = std::max(to, s.from + s.size);
    wanted += s.size;
  }
  // Close together (the camera writes them side by side): one read; else one read each.
  if (to - from <= wanted + kSlack && to - from <= kMaxPreload) {
    file.Preload(from, static_cast<size_t>(to - from));
    return;
  }
  for (const Span& s : spans) PreloadSpan(file, s.from, s.from + s.size, s.size);
}

TelemetryBlock ReadGpsBlock(CParserFile& file, const std::string& fileName,
                            const VideoFileInfo& info, std::vector<GpsInfo>& fixes) {
  fixes.clear();
  if (HasGpsOffsetTable(fileName) && info.uiGpsCount > 0) {
    // The block at the offset is the table of 4-byte positions, not the fixes: uiGpsSize
    // counts the fixes, which lie elsewhere, so it is the table that must fit in the file.
    // (Checking offset + uiGpsSize would drop the track of a file whose table sits near its
    // end, as it does when the movie box comes last.)
    const uint32_t count = std::min<uint32_t>(info.uiGpsCount, info.uiGpsSize / sizeof(GpsInfo));
    if (PastEnd(file, info.ullGpsOffset, 4u * count)) return TelemetryBlock::PastEnd;
    if (count == 0) return TelemetryBlock::Absent;
    // The whole table first, then the fixes in table order: reading them alternately would
    // move the read buffer between the table and the media data for every fix.
    std::vector<uint8_t> table(4u * count);
    file.Seek(info.ullGpsOffset);
    table.resize(file.Read(table.data(), table.size()) / 4 * 4);
    fixes.reserve(table.size() / 4);
    // Fixes that lie close together are read in one go, fixes spread through the media data
    // one by one.
    uint64_t first = UINT64_MAX, last = 0;
    for (size_t k = 0; k < table.size(); k += 4) {
      const uint64_t at = BigEndian32(table.data() + k);
      if (at >= file.GetLength()) continue;
      first = std::min(first, at);
      last = std::max(last, at + sizeof(GpsInfo));
    }
    if (first < last) PreloadSpan(file, first, last, uint64_t(table.size() / 4) * sizeof(GpsInfo));
    for (size_t k = 0; k < table.size(); k += 4) {
      GpsInfo fix;
      file.Seek(BigEndian32(table.data() + k));
      if (file.Read(&fix, sizeof fix) != sizeof fix) break;
      fixes.push_back(fix);
    }
    return TelemetryBlock::Read;
  }

  // Packed fixes: MOV and AVI always, and an MP4 whose GPS data is a gps0 box.
  if (PastEnd(file, info.ullGpsOffset, info.uiGpsSize)) return TelemetryBlock::PastEnd;
  if (info.uiGpsSize == 0) return TelemetryBlock::Absent;
  fixes.resize(info.uiGpsSize / sizeof(GpsInfo));
  file.Seek(info.ullGpsOffset);
  size_t got = file.Read(fixes.data(), fixes.size() * sizeof(GpsInfo));
  fixes.resize(got / sizeof(GpsInfo));
  return TelemetryBlock::Read;
}

TelemetryBlock ReadGSensorBlock(CParserFile& file, const VideoFileInfo& info,
                                std::vector<GSensorSample>& samples) {
  samples.clear();
  if (PastEnd(file, info.ullGsensorOffset, info.uiGsensorSize)) return TelemetryBlock::PastEnd;
  if (info.uiGsensorSize == 0) return TelemetryBlock::Absent;
  samples.resize(info.uiGsensorSize / sizeof(GSensorSample));
  file.Seek(info.ullGsensorOffset);
  size_t got = file.Read(samples.data(), samples.size() * sizeof(GSensorSample));
  samples.resize(got / sizeof(GSensorSample));
  return TelemetryBlock::Read;
}

double GpsRateOf(const VideoFileInfo& info) {
  return info.abyGpsParam[0] == 0 ? 1.0 : static_cast<double>(info.abyGpsParam[0]);
}
