// SPDX-License-Identifier: GPL-3.0-or-later
// The incident rules as first written, pair by pair over each window, kept beside the
// running-window search to check on random telemetry that the two find the same incidents.
// The only change: telemetry past a recording's duration is dropped before the rules run.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/incidents/incidentdetector.h"

namespace incidentreference {
namespace {

// Comparisons against a threshold forgive rounding: 24 sensor counts at 8 g full scale are
// 1.5 g exactly and must count as 1.5 g.
constexpr double kEpsilon = 1e-9;

// The rest value of an axis follows the signal with this time constant: road vibration
// averages out within it, while a knock of a fifth of a second barely moves it.
constexpr double kRestTimeConstantMs = 1000;

// A G-sensor hit is told braking from acceleration by the GPS speed around it when the speed
// changed by at least this much (a hard stop loses far more; GPS speed jitters by 1-2 km/h).
constexpr double kSpeedTrendKmh = 3;

// Two samples further apart than this many sample periods do not belong to one run (a
// recording without G-sensor data lies between them).
constexpr double kMaxGapPeriods = 2.5;

struct GpsPoint {
  int64_t tripMs;
  int recording;   // library index
  int64_t ms;      // in the recording
  double speed;    // km/h
  double heading;  // degrees; -1 when the stored heading is out of range
};

struct GPoint {
  int64_t tripMs;
  int recording;
  int64_t ms;
  double periodMs;  // the time one sample stands for
  std::array<double, 3> g;
};

struct Hit {
  IncidentKind kind;
  int recording;
  int64_t ms;
  int64_t tripMs;
  double peak;
  IncidentUnit unit;
  double strength;
};

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const size_t mid = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<long>(mid), values.end());
  return values[mid];
}

// The typical (median) value of each axis over samples [from, to).
std::array<double, 3> Typical(const std::vector<GPoint>& g, size_t from, size_t to) {
  std::array<std::vector<double>, 3> axes;
  for (size_t i = from; i < to; ++i)
    for (int a = 0; a < 3; ++a) axes[a].push_back(g[i].g[a]);
  return {Median(axes[0]), Median(axes[1]), Median(axes[2])};
}

// The axis whose typical value is farthest from zero: at rest only gravity pulls.
int GravityAxis(const std::vector<GPoint>& g, size_t from, size_t to) {
  const std::array<double, 3> t = Typical(g, from, to);
  int gravity = 0;
  for (int a = 1; a < 3; ++a)
    if (std::fabs(t[a]) > std::fabs(t[gravity])) gravity = a;
  return gravity;
}

double GpsRate(const RecordingTelemetry& r) { return r.dblGpsRate > 0 ? r.dblGpsRate : 1; }

int64_t RecordingLengthMs(const RecordingTelemetry& r) {
  if (r.uiDurationMs > 0) return r.uiDurationMs;
  const double gps = r.fixes.size() * 1000.0 / GpsRate(r);
  const double g = r.samples.size() * 1000.0 / SampleRate(r);
  return static_cast<int64_t>(std::ceil(std::max(gps, g)));
}

// Smallest angle between two headings, 0..180.
double HeadingChange(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180 ? 360 - d : d;
}

void CollectPoints(const std::vector<RecordingTelemetry>& trip, std::vector<GpsPoint>& gps,
                   std::vector<GPoint>& g) {
  int64_t offset = 0;
  for (const RecordingTelemetry& r : trip) {
    for (size_t i = 0; i < r.fixes.size(); ++i) {
      const TelemetryFix& f = r.fixes[i];
      if (!f.valid) continue;  // an invalid fix says nothing about speed or heading
      const int64_t ms = f.timeMs;
      const double heading = HasHeading(f) ? f.headingDeg : -1;
      gps.push_back({offset + ms, r.iRecording, ms, f.speedKmh, heading});
    }
    const double rate = SampleRate(r);
    for (const GSensorPoint& s : r.samples) {
      const int64_t ms = s.timeMs;
      g.push_back({offset + ms, r.iRecording, ms, 1000.0 / rate, {s.x, s.y, s.z}});
    }
    offset += RecordingLengthMs(r);
  }
}

// Impact: a knock, a kerb strike, a collision, a door slammed into the parked car. Such a
// shock lasts a few hundredths of a second, far shorter than braking or cornering, which
// never reach 1.5 g in a car (a full emergency stop is about 1 g). Each sample is compared
// with the axis's rest value as it stood one window earlier, so a slow change (a slope, the
// camera re-aimed) moves the rest value instead of firing.
void FindImpacts(const std::vector<GPoint>& g, const IncidentThresholds& t,
                 std::vector<Hit>& hits) {
  if (g.empty()) return;
  std::vector<std::array<double, 3>> rest(g.size());
  rest[0] = g[0].g;
  for (size_t i = 1; i < g.size(); ++i) {
    const double dt = std::max(1.0, double(g[i].tripMs - g[i - 1].tripMs));
    const double alpha = dt / (kRestTimeConstantMs + dt);
    for (int a = 0; a < 3; ++a) rest[i][a] = rest[i - 1][a] + alpha * (g[i].g[a] - rest[i - 1][a]);
  }
  size_t ref = 0;
  for (size_t i = 1; i < g.size(); ++i) {
    // The rest value at the last sample at least a window before this one.
    while (ref + 1 < i && g[ref + 1].tripMs <= g[i].tripMs - t.iImpactWindowMs) ++ref;
    // Right after a stretch without samples there is no rest value to compare with.
    if (g[i].tripMs - g[ref].tripMs > t.iImpactWindowMs + kMaxGapPeriods * g[i].periodMs) continue;
    double peak = 0;
    for (int a = 0; a < 3; ++a) peak = std::max(peak, std::fabs(g[i].g[a] - rest[ref][a]));
    if (peak + kEpsilon >= t.dblImpactG)
      hits.push_back({IncidentKind::Impact, g[i].recording, g[i].ms, g[i].tripMs, peak,
                      IncidentUnit::G, peak / t.dblImpactG});
  }
}

// Hard braking / acceleration from GPS speed: 12 km/h lost in one second is about 0.34 g, the
// deceleration of a firm stop that passengers feel; ordinary stops stay below 0.2 g. Only
// valid fixes count, and a rise is the same rule the other way round.
void FindSpeedChanges(const std::vector<GpsPoint>& gps, const IncidentThresholds& t,
                      std::vector<Hit>& hits) {
  for (size_t i = 1; i < gps.size(); ++i) {
    double fall = 0, rise = 0;
    for (size_t j = i; j-- > 0;) {
      if (gps[i].tripMs - gps[j].tripMs > t.iSpeedWindowMs) break;
      const double d = gps[i].speed - gps[j].speed;
      fall = std::max(fall, -d);
      rise = std::max(rise, d);
    }
    if (fall + kEpsilon >= t.dblSpeedChangeKmh)
      hits.push_back({IncidentKind::HardBraking, gps[i].recording, gps[i].ms, gps[i].tripMs, fall,
                      IncidentUnit::KmhChange, fall / t.dblSpeedChangeKmh});
    if (rise + kEpsilon >= t.dblSpeedChangeKmh)
      hits.push_back({IncidentKind::HardAcceleration, gps[i].recording, gps[i].ms, gps[i].tripMs,
                      rise, IncidentUnit::KmhChange, rise / t.dblSpeedChangeKmh});
  }
}

// The GPS speed change from `from` to `to` on the trip timeline; 0 without two valid fixes.
double SpeedTrend(const std::vector<GpsPoint>& gps, int64_t from, int64_t to) {
  const GpsPoint* first = nullptr;
  const GpsPoint* last = nullptr;
  for (const GpsPoint& p : gps) {
    if (p.tripMs < from) continue;
    if (p.tripMs > to) break;
    if (!first) first = &p;
    last = &p;
  }
  return first && last != first ? last->speed - first->speed : 0;
}

// Hard braking / acceleration from the G-sensor: 0.45 g held for 0.3 s is a firm stop or a
// fast start; potholes and kerbs are shorter, gentle driving stays below 0.3 g. Gravity is
// taken out by measuring only the two axes that do not carry it at rest, each from its
// typical value, so a camera mounted tilted or on its side reads the same.
void FindHorizontal(const std::vector<GPoint>& g, const std::vector<GpsPoint>& gps,
                    const IncidentThresholds& t, std::vector<Hit>& hits) {
  if (g.empty()) return;
  // The axis carrying gravity is one for the whole trip (the camera stays in its mount); the
  // typical values are taken per recording, so a camera re-aimed between two recordings, or
  // one that slowly tilts, does not read as a long push.
  const int gravity = GravityAxis(g, 0, g.size());
  const int h1 = gravity == 0 ? 1 : 0;
  const int h2 = gravity == 2 ? 1 : 2;
  std::vector<std::array<double, 3>> typical(g.size());
  for (size_t from = 0; from < g.size();) {
    size_t to = from;
    while (to < g.size() && g[to].recording == g[from].recording) ++to;
    const std::array<double, 3> t = Typical(g, from, to);
    std::fill(typical.begin() + static_cast<long>(from), typical.begin() + static_cast<long>(to),
              t);
    from = to;
  }
  auto magnitude = [&](size_t i) {
    return std::hypot(g[i].g[h1] - typical[i][h1], g[i].g[h2] - typical[i][h2]);
  };
  size_t i = 0;
  while (i < g.size()) {
    if (magnitude(i) + kEpsilon < t.dblHorizontalG) {
      ++i;
      continue;
    }
    size_t end = i, peakAt = i;
    double lengthMs = g[i].periodMs;
    while (end + 1 < g.size() && magnitude(end + 1) + kEpsilon >= t.dblHorizontalG &&
           g[end + 1].tripMs - g[end].tripMs <= kMaxGapPeriods * g[end].periodMs) {
      ++end;
      lengthMs += g[end].periodMs;
      if (magnitude(end) > magnitude(peakAt)) peakAt = end;
    }
    if (lengthMs + kEpsilon >= t.iHorizontalMs) {
      const GPoint& p = g[peakAt];
      const double peak = magnitude(peakAt);
      const double trend = SpeedTrend(gps, g[i].tripMs - 1000, g[end].tripMs + 1000);
      // Without a clear speed change the first horizontal axis decides: the cameras point it
      // along the car, positive forward, so a pull backwards is braking.
      bool braking = p.g[h1] - typical[peakAt][h1] < 0;
      if (trend <= -kSpeedTrendKmh) braking = true;
      if (trend >= kSpeedTrendKmh) braking = false;
      hits.push_back({braking ? IncidentKind::HardBraking : IncidentKind::HardAcceleration,
                      p.recording, p.ms, p.tripMs, peak, IncidentUnit::G, peak / t.dblHorizontalG});
    }
    i = end + 1;
  }
}

// Swerve: 45 degrees in 2 s at 30 km/h or more is a lane change made in a hurry or an evasive
// turn; at that speed ordinary curves turn far slower, and below it turning into a street
// is normal driving. Fixes with an out-of-range heading are left out.
void FindSwerves(const std::vector<GpsPoint>& gps, const IncidentThresholds& t,
                 std::vector<Hit>& hits) {
  for (size_t i = 1; i < gps.size(); ++i) {
    if (gps[i].heading < 0 || gps[i].speed + kEpsilon < t.dblSwerveMinKmh) continue;
    double turn = 0;
    for (size_t j = i; j-- > 0;) {
      if (gps[i].tripMs - gps[j].tripMs > t.iSwerveWindowMs) break;
      if (gps[j].speed + kEpsilon < t.dblSwerveMinKmh) break;  // slowed down in between
      if (gps[j].heading < 0) continue;
      turn = std::max(turn, HeadingChange(gps[i].heading, gps[j].heading));
    }
    if (turn + kEpsilon >= t.dblSwerveDeg)
      hits.push_back({IncidentKind::Swerve, gps[i].recording, gps[i].ms, gps[i].tripMs, turn,
                      IncidentUnit::Degrees, turn / t.dblSwerveDeg});
  }
}

// Nearby hits of one kind become one incident at the strongest hit.
std::vector<Incident> Merge(std::vector<Hit> hits, int mergeMs) {
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    return a.kind != b.kind ? a.kind < b.kind : a.tripMs < b.tripMs;
  });
  std::vector<Incident> out;
  const Hit* best = nullptr;
  int64_t first = 0, last = 0;
  auto flush = [&] {
    if (!best) return;
    Incident inc;
    inc.kind = best->kind;
    inc.iRecording = best->recording;
    inc.llMs = best->ms;
    inc.llTripMs = best->tripMs;
    inc.llFirstTripMs = first;
    inc.llLastTripMs = last;
    inc.dblPeak = best->peak;
    inc.unit = best->unit;
    inc.dblStrength = best->strength;
    out.push_back(inc);
  };
  for (const Hit& h : hits) {
    if (best && h.kind == best->kind && h.tripMs - last <= mergeMs) {
      last = h.tripMs;
      if (h.strength > best->strength) best = &h;
      continue;
    }
    flush();
    best = &h;
    first = last = h.tripMs;
  }
  flush();
  return out;
}

// A locked recording is an incident of its own, placed at its strongest G-sensor deviation
// (the moment the camera most likely reacted to) or at its start without G-sensor data.
void AddLocked(const std::vector<RecordingTelemetry>& trip, std::vector<Incident>& out) {
  int64_t offset = 0;
  for (const RecordingTelemetry& r : trip) {
    if (r.bLocked) {
      Incident inc;
      inc.kind = IncidentKind::Locked;
      inc.iRecording = r.iRecording;
      inc.unit = IncidentUnit::None;
      inc.dblStrength = 1;
      if (!r.samples.empty()) {
        std::vector<GPoint> g;
        for (const GSensorPoint& s : r.samples) g.push_back({0, 0, 0, 0, {s.x, s.y, s.z}});
        const std::array<double, 3> typical = Typical(g, 0, g.size());
        double best = -1;
        size_t at = 0;
        for (size_t i = 0; i < g.size(); ++i)
          for (int a = 0; a < 3; ++a)
            if (std::fabs(g[i].g[a] - typical[a]) > best) {
              best = std::fabs(g[i].g[a] - typical[a]);
              at = i;
            }
        inc.llMs = r.samples[at].timeMs;
        inc.dblPeak = best;
        inc.unit = IncidentUnit::G;
      }
      inc.llTripMs = inc.llFirstTripMs = inc.llLastTripMs = offset + inc.llMs;
      out.push_back(inc);
    }
    offset += RecordingLengthMs(r);
  }
}

std::vector<Incident> DetectIncidentsAsIs(const std::vector<RecordingTelemetry>& trip,
                                          const IncidentThresholds& t) {
  std::vector<GpsPoint> gps;
  std::vector<GPoint> g;
  CollectPoints(trip, gps, g);
  std::vector<Hit> hits;
  FindImpacts(g, t, hits);
  FindSpeedChanges(gps, t, hits);
  FindHorizontal(g, gps, t, hits);
  FindSwerves(gps, t, hits);
  std::vector<Incident> out = Merge(std::move(hits), t.iMergeMs);
  AddLocked(trip, out);
  std::stable_sort(out.begin(), out.end(), [](const Incident& a, const Incident& b) {
    return a.llTripMs != b.llTripMs ? a.llTripMs < b.llTripMs : a.kind < b.kind;
  });
  return out;
}

// Drops what lies past each recording's duration, then runs the rules.
std::vector<Incident> DetectIncidents(std::vector<RecordingTelemetry> trip,
                                      const IncidentThresholds& t) {
  for (RecordingTelemetry& r : trip) {
    if (r.uiDurationMs == 0) continue;
    // Sample periods stay what the whole recording gave them.
    r.dblGsensorRate = SampleRate(r);
    const int64_t end = r.uiDurationMs;
    std::erase_if(r.fixes, [&](const TelemetryFix& f) { return f.timeMs >= end; });
    std::erase_if(r.samples, [&](const GSensorPoint& s) { return s.timeMs >= end; });
  }
  return DetectIncidentsAsIs(trip, t);
}

}  // namespace
}  // namespace incidentreference
