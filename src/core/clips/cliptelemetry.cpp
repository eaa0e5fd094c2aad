// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/clips/cliptelemetry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "core/recording/gpsinfo.h"

namespace {

void Box(std::string& out, const char* type, const void* data, size_t size) {
  const uint32_t total = static_cast<uint32_t>(size + 8);
  const char header[8] = {char(total >> 24), char(total >> 16), char(total >> 8), char(total),
                          type[0],           type[1],           type[2],          type[3]};
  out.append(header, 8);
  out.append(static_cast<const char*>(data), size);
}

double DegreesToNmea(double degrees) {
  const double whole = std::trunc(degrees);
  return whole * 100 + (degrees - whole) * 60;
}

// The camera's record of a fix: its local wall-clock time to the second (year - 2000), the
// coordinates as ddmm.mmmm, speed in km/h, heading in 2-degree steps.
GpsInfo PackFix(const TelemetryFix& f) {
  GpsInfo r{};
  if (std::isfinite(f.latitude) && std::isfinite(f.longitude)) {
    r.dblLatitude = DegreesToNmea(f.latitude);
    r.dblLongitude = DegreesToNmea(f.longitude);
  }
  r.iAltitude = std::isfinite(f.altitudeM) ? static_cast<int32_t>(std::lround(f.altitudeM)) : 0;
  r.usSpeed = static_cast<uint16_t>(std::clamp(std::lround(f.speedKmh), 0L, 65535L));
  if (HasUtc(f)) {
    const time_t seconds =
        static_cast<time_t>(f.utcMs >= 0 ? f.utcMs / 1000 : -((999 - f.utcMs) / 1000));
    std::tm local{};
    if (localtime_r(&seconds, &local) && local.tm_year + 1900 >= 2000 &&
        local.tm_year + 1900 < 2256) {
      r.byYear = static_cast<uint8_t>(local.tm_year + 1900 - 2000);
      r.byMonth = static_cast<uint8_t>(local.tm_mon + 1);
      r.byDay = static_cast<uint8_t>(local.tm_mday);
      r.byHour = static_cast<uint8_t>(local.tm_hour);
      r.byMinute = static_cast<uint8_t>(local.tm_min);
      r.bySecond = static_cast<uint8_t>(local.tm_sec);
    }
  }
  if (std::isfinite(f.headingDeg))
    r.byDirection =
        static_cast<uint8_t>(std::lround(std::fmod(f.headingDeg + 360.0, 360.0) / 2) % 180);
  r.byValid = f.valid && r.dblLatitude != 0 ? kGpsFixValid : 0;
  r.abyTrailer[0] = kGpsTrailer0;
  r.abyTrailer[1] = kGpsTrailer1;
  return r;
}

int8_t Count(double g, double range) {
  return static_cast<int8_t>(std::clamp(std::lround(g * 128.0 / range), -128L, 127L));
}

// Slot j of a track at rate per second lies at j * 1000 / rate ms of the clip. Each slot of a
// span takes the span's item nearest its time, within half a slot; a slot no item is that near
// holds the span's item before it (none at the span's start: no fix there).
template <typename Item, typename Time, typename Put>
void FillSlots(const std::vector<ClipTelemetrySpan>& spans, double rate, size_t slots,
               const std::vector<Item>& (*items)(const RecordingTelemetry&), Time timeOf, Put put) {
  for (const ClipTelemetrySpan& s : spans) {
    const std::vector<Item>& list = items(*s.telemetry);
    const auto slotOf = [&](int64_t own) {
      return double(s.llClipAtMs + own - s.llOwnFromMs) * rate / 1000.0;
    };
    // The slots whose times lie in the span.
    const long long first = std::max<long long>(0, std::llround(std::ceil(slotOf(s.llOwnFromMs))));
    const long long end = std::min<long long>(static_cast<long long>(slots),
                                              std::llround(std::ceil(slotOf(s.llOwnToMs))));
    if (end <= first) continue;
    std::vector<const Item*> chosen(static_cast<size_t>(end - first), nullptr);
    std::vector<double> distance(chosen.size(), 0.5 + 1e-9);
    const Item* before = nullptr;  // the last item before the span's first slot
    for (const Item& item : list) {
      const int64_t own = timeOf(item);
      if (own < s.llOwnFromMs || own >= s.llOwnToMs) continue;
      const double at = slotOf(own);
      if (at < double(first)) before = &item;
      // The slots on either side of it, if it is the nearest yet to either.
      for (const double slot : {std::floor(at), std::ceil(at)}) {
        if (slot < double(first) || slot >= double(end)) continue;
        const size_t k = static_cast<size_t>(slot) - static_cast<size_t>(first);
        if (std::fabs(at - slot) < distance[k]) {
          distance[k] = std::fabs(at - slot);
          chosen[k] = &item;
        }
      }
    }
    const Item* held = before;
    for (size_t k = 0; k < chosen.size(); ++k) {
      if (chosen[k]) held = chosen[k];
      if (held) put(static_cast<size_t>(first) + k, *held);
    }
  }
}

const std::vector<TelemetryFix>& FixesOf(const RecordingTelemetry& t) { return t.fixes; }
const std::vector<GSensorPoint>& SamplesOf(const RecordingTelemetry& t) { return t.samples; }

}  // namespace

std::string CameraTelemetryBoxes(const std::vector<ClipTelemetrySpan>& spans,
                                 int64_t clipDurationMs) {
  double gpsRate = 0, gsensorRate = 0, range = 0;
  for (const ClipTelemetrySpan& s : spans) {
    if (!s.telemetry) return {};
    if (!s.telemetry->fixes.empty()) gpsRate = std::max(gpsRate, s.telemetry->dblGpsRate);
    if (!s.telemetry->samples.empty()) {
      gsensorRate = std::max(gsensorRate, SampleRate(*s.telemetry));
      for (const GSensorPoint& p : s.telemetry->samples)
        range = std::max({range, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    }
  }
  if (gpsRate <= 0 && gsensorRate <= 0) return {};
  // The camera's rates are whole numbers a second, its fix rate at most 10 (a faster track is
  // thinned to 10 a second); its ranges 2, 4, 8 or 16 g.
  const long fixRate = gpsRate > 0 ? std::clamp<long>(std::lround(gpsRate), 1L, 10L) : 1;
  const long sampleRate =
      gsensorRate > 0 ? std::clamp<long>(std::lround(gsensorRate), 1L, 255L) : 10;
  long gRange = 2;
  while (gRange < 16 && gRange * 127.0 / 128 < range) gRange *= 2;

  const auto slotsFor = [&](long rate) {
    return static_cast<size_t>((std::max<int64_t>(0, clipDurationMs) * rate + 999) / 1000);
  };
  std::vector<GpsInfo> fixes(gpsRate > 0 ? slotsFor(fixRate) : 0);
  FillSlots(
      spans, double(fixRate), fixes.size(), &FixesOf,
      [](const TelemetryFix& f) { return f.timeMs; },
      [&](size_t j, const TelemetryFix& f) { fixes[j] = PackFix(f); });
  for (GpsInfo& f : fixes)  // slots no fix reached: no fix, in the camera's form
    if (f.abyTrailer[0] == 0) f.abyTrailer[0] = kGpsTrailer0, f.abyTrailer[1] = kGpsTrailer1;
  std::vector<GSensorSample> samples(gsensorRate > 0 ? slotsFor(sampleRate) : 0);
  FillSlots(
      spans, double(sampleRate), samples.size(), &SamplesOf,
      [](const GSensorPoint& p) { return p.timeMs; },
      [&](size_t j, const GSensorPoint& p) {
        samples[j] = {Count(p.x, gRange), Count(p.y, gRange), Count(p.z, gRange)};
      });

  std::string out;
  const uint8_t gpsa[4] = {static_cast<uint8_t>(fixRate), 0, 0, 0};
  const uint8_t gsea[4] = {static_cast<uint8_t>(sampleRate), static_cast<uint8_t>(gRange), 0, 0};
  Box(out, "gpsa", gpsa, 4);
  Box(out, "gsea", gsea, 4);
  Box(out, "gps0", fixes.data(), fixes.size() * sizeof(GpsInfo));
  if (!samples.empty()) Box(out, "gsen", samples.data(), samples.size() * sizeof(GSensorSample));
  return out;
}
