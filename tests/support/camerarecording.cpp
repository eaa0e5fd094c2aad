// SPDX-License-Identifier: GPL-3.0-or-later
#include "camerarecording.h"

#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tarvik::test {

std::vector<GpsInfo> StraightDrive(int seconds, int rate, int speedKmh, FixTime start) {
  std::tm base{};
  base.tm_year = start.year - 1900;
  base.tm_mon = start.month - 1;
  base.tm_mday = start.day;
  base.tm_hour = start.hour;
  base.tm_min = start.minute;
  base.tm_sec = start.second;
  // timegm and gmtime_r both work without a time zone, so the machine's zone and daylight saving
  // cannot shift the given clock time.
  const std::time_t t0 = timegm(&base);
  std::vector<GpsInfo> fixes;
  const double metresPerFix = speedKmh / 3.6 / rate;
  for (int i = 0; i < seconds * rate; ++i) {
    // Integer division gives rate consecutive fixes the same second: at rate 5, i = 0 to 4 share
    // t0 and i = 5 is t0 + 1.
    const std::time_t t = t0 + i / rate;
    std::tm tm{};
    gmtime_r(&t, &tm);
    const FixTime when{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour,        tm.tm_min,     tm.tm_sec};
    fixes.push_back(
        MakeFix(48.1 + i * metresPerFix / 111320.0, 11.5, 500, speedKmh, 0, true, when));
  }
  return fixes;
}

void WriteCameraRecording(const std::string& path, const std::string& clip,
                          const CameraTelemetry& t) {
  std::ifstream in(clip, std::ios::binary);
  std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.size() < 16) throw std::runtime_error("cannot read " + clip);
  // ffmpeg writes ftyp, free, mdat, moov: the movie box must end the file.
  size_t at = 0;
  bool moovLast = false;
  while (at + 8 <= data.size()) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at);
    const uint32_t size =
        (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    // A size of 0 would leave at where it is and loop forever.
    if (size < 8) break;
    moovLast = std::memcmp(p + 4, "moov", 4) == 0 && at + size == data.size();
    at += size;
  }
  if (!moovLast) throw std::runtime_error(clip + ": the movie box does not end the file");
  Bytes file = Bytes().Raw(data.data(), data.size());
  file.Append(Gpsa(t.gpsRate)).Append(Gsea(t.gsensorRate, t.gsensorRange));
  file.Append(Gps0(t.fixes));
  if (!t.samples.empty()) file.Append(Gsen(t.samples));
  WriteBytes(path, file);
}

}  // namespace tarvik::test
