// SPDX-License-Identifier: GPL-3.0-or-later
// The incident search over telemetry made from fuzz input: a trip of up to six recordings, each
// with its duration, rates, lock, fixes and G-sensor samples. Checked on every run:
//  - every incident lies inside its recording's media (0 <= ms < duration) and on the trip
//    timeline where that recording begins, its merged span around it;
//  - peak and strength are finite, the strength at least 1 for what the rules found;
//  - the list is sorted by trip time (kind at equal times);
//  - for telemetry in time order, with finite values, the incidents are those the rules as
//    first written (pair by pair over each window) find.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../tests/core/incidentreference.h"
#include "core/incidents/incidentdetector.h"

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool Empty() const { return m_at >= m_size; }
  uint8_t U8() { return m_at < m_size ? m_data[m_at++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
  int8_t S8() { return static_cast<int8_t>(U8()); }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const uint8_t mode = in.U8();
  // In order: times only move forward and every value is a number, so the rules as first
  // written must agree.
  const bool inOrder = (mode & 1) == 0;
  IncidentThresholds t;
  if (mode & 2) {
    t.iSpeedWindowMs = 100 + in.U8() * 38;  // inside the ranges the search holds to
    t.iSwerveWindowMs = 100 + in.U8() * 38;
    t.iImpactWindowMs = 20 + in.U8() * 4;
    t.iHorizontalMs = 50 + in.U8() * 10;
    t.iMergeMs = 1 + in.U8() * 50;
    t.dblSpeedChangeKmh = 1 + in.U8() % 40;
    t.dblSwerveDeg = 5 + in.U8() % 170;
    t.dblSwerveMinKmh = in.U8() % 60 + 0.5;
    t.dblImpactG = 0.25 + (in.U8() % 32) / 8.0;
    t.dblHorizontalG = 0.125 + (in.U8() % 16) / 16.0;
  }

  std::vector<RecordingTelemetry> trip(1 + in.U8() % 6);
  for (size_t k = 0; k < trip.size(); ++k) {
    RecordingTelemetry& r = trip[k];
    r.iRecording = static_cast<int>(k);
    r.uiDurationMs = 1 + in.U16() * 2u;  // up to about 2 minutes
    r.dblGpsRate = 1 + in.U8() % 10;
    r.dblGsensorRate = in.U8() % 4 * 10;  // 0: spread over the duration
    r.bLocked = in.U8() & 1;
    const size_t fixes = in.U8();
    int64_t ms = 0;
    for (size_t i = 0; i < fixes && !in.Empty(); ++i) {
      const uint8_t step = in.U8();
      ms = inOrder ? ms + step * 8 : ms + static_cast<int8_t>(step) * 64;
      TelemetryFix f;
      f.timeMs = ms;
      const uint8_t flags = in.U8();
      f.valid = flags & 1;
      f.speedKmh = in.U8();
      // Quarter degrees, up to 399.75: past a full turn is no heading.
      f.headingDeg = (in.U16() % 1600) / 4.0;
      if (flags & 2) f.headingDeg = NAN;
      if (!inOrder && (flags & 4)) f.speedKmh = flags & 8 ? NAN : INFINITY;
      r.fixes.push_back(f);
    }
    const size_t samples = in.U8() * 2u;
    ms = 0;
    for (size_t i = 0; i < samples && !in.Empty(); ++i) {
      const uint8_t step = in.U8();
      ms = inOrder ? ms + step : ms + static_cast<int8_t>(step) * 16;
      GSensorPoint s;
      s.timeMs = ms;
      s.x = in.S8() / 16.0;
      s.y = in.S8() / 16.0;
      s.z = in.S8() / 16.0;
      if (!inOrder && (step & 0x81) == 0x81) s.y = NAN;
      r.samples.push_back(s);
    }
  }

  const std::vector<Incident> found = DetectIncidents(trip, t);
  std::vector<int64_t> offsets;
  int64_t offset = 0;
  for (const RecordingTelemetry& r : trip) {
    offsets.push_back(offset);
    offset += r.uiDurationMs;
  }
  for (size_t i = 0; i < found.size(); ++i) {
    const Incident& a = found[i];
    Check(a.iRecording >= 0 && a.iRecording < static_cast<int>(trip.size()));
    Check(a.llMs >= 0 && a.llMs < trip[a.iRecording].uiDurationMs);
    Check(a.llTripMs == offsets[a.iRecording] + a.llMs);
    Check(a.llFirstTripMs <= a.llTripMs && a.llTripMs <= a.llLastTripMs);
    Check(std::isfinite(a.dblPeak) && std::isfinite(a.dblStrength));
    if (a.kind != IncidentKind::Locked) Check(a.dblStrength >= 1 - 1e-6);
    if (i > 0) {
      const Incident& b = found[i - 1];
      Check(b.llTripMs < a.llTripMs || (b.llTripMs == a.llTripMs && b.kind <= a.kind));
    }
  }

  if (inOrder) {
    const std::vector<Incident> expected = incidentreference::DetectIncidents(trip, t);
    Check(expected.size() == found.size());
    for (size_t i = 0; i < found.size(); ++i) {
      const Incident& a = found[i];
      const Incident& b = expected[i];
      Check(a.kind == b.kind && a.iRecording == b.iRecording && a.llMs == b.llMs &&
            a.llTripMs == b.llTripMs && a.llFirstTripMs == b.llFirstTripMs &&
            a.llLastTripMs == b.llLastTripMs && a.unit == b.unit);
      Check(std::fabs(a.dblPeak - b.dblPeak) <= 1e-9 * std::max(1.0, std::fabs(b.dblPeak)));
    }
  }
  return 0;
}
