// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/incidents/incidentdetector.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>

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
int GravityOf(const std::array<double, 3>& t) {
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

// Headings are compared in hundredths of a degree, as integers: a turn is a difference of two
// unwrapped headings, never a trigonometric or floating-point remainder.
constexpr int64_t kFullTurn = 36000;
constexpr int64_t kHalfTurn = kFullTurn / 2;
constexpr double kHeadingUnitsPerDegree = 100;
constexpr uint64_t kMaxTurnScan = 1024;

// How often each value occurs, for the median of a recording or a whole trip without keeping
// or sorting its samples: the G-sensor's values are few (a count times a scale), so the table
// stays small.
class CValueCounts {
 public:
  void Add(double v, uint64_t n = 1) {
    if (v == 0) v = 0;  // one key for -0 and +0
    uint64_t key;
    std::memcpy(&key, &v, sizeof key);
    m_total += n;
    if (!m_slots.empty()) {
      const size_t mask = m_slots.size() - 1;
      for (size_t i = Hash(key);; i = (i + 1) & mask) {
        Entry& e = m_slots[i];
        if (e.key == key) {
          e.count += n;
          return;
        }
        if (e.key == kEmpty) break;
      }
    }
    Insert(key, n);
  }
  // Adds every value counted in other.
  void Add(const CValueCounts& other) {
    for (const Entry& e : other.m_slots)
      if (e.key != kEmpty) {
        double v;
        std::memcpy(&v, &e.key, sizeof v);
        Add(v, e.count);
      }
  }
  bool Empty() const { return m_total == 0; }
  // Forgets the values; the table keeps its size.
  void Clear() {
    if (m_used > 0) std::fill(m_slots.begin(), m_slots.end(), Entry{});
    m_used = 0;
    m_total = 0;
  }
  // The value at rank total / 2 of the values sorted, as Median picks it.
  double Median() const {
    std::vector<std::pair<double, uint64_t>> values;
    for (const Entry& e : m_slots)
      if (e.key != kEmpty) {
        double v;
        std::memcpy(&v, &e.key, sizeof v);
        values.emplace_back(v, e.count);
      }
    std::sort(values.begin(), values.end());
    const uint64_t mid = m_total / 2;
    uint64_t seen = 0;
    for (const auto& [v, n] : values) {
      seen += n;
      if (seen > mid) return v;
    }
    return 0;
  }

 private:
  static constexpr uint64_t kEmpty = 0x7ff8dead0000beefull;  // a NaN; NaNs are never added
  struct Entry {
    uint64_t key = kEmpty;
    uint64_t count = 0;
  };
  // Fibonacci hashing: the top bits of the product mix every bit of the key (the low bits of
  // a count times a power-of-two scale are all zero).
  size_t Hash(uint64_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift);
  }
  size_t Slot(uint64_t key) const {
    const size_t mask = m_slots.size() - 1;
    size_t i = Hash(key);
    while (m_slots[i].key != kEmpty && m_slots[i].key != key) i = (i + 1) & mask;
    return i;
  }
  // A value not in the table yet (kept out of line: it is rare).
  [[gnu::noinline]] void Insert(uint64_t key, uint64_t n) {
    if ((m_used + 1) * 2 > m_slots.size()) Grow();
    Entry& e = m_slots[Slot(key)];
    e.key = key;
    e.count = n;
    ++m_used;
  }
  void Grow() {
    std::vector<Entry> old = std::move(m_slots);
    m_slots.assign(old.empty() ? 64 : old.size() * 2, Entry{});
    m_shift = 64;
    for (size_t n = m_slots.size(); n > 1; n >>= 1) --m_shift;
    for (const Entry& e : old)
      if (e.key != kEmpty) m_slots[Slot(e.key)] = e;
  }
  std::vector<Entry> m_slots;
  unsigned m_shift = 64;
  size_t m_used = 0;
  uint64_t m_total = 0;
};

// A queue in a ring of memory: the windows push at the back and drop from the front (and, for
// the monotonic queues, from the back). The ring grows to the largest the window ever held and
// is then reused, so an item costs a store and an index. The positions count items modulo
// 2^32 (a window holds far fewer); being of a type no item field has, they stay in registers
// while items are written.
template <typename T>
class CRunQueue {
 public:
  CRunQueue() = default;
  CRunQueue(const CRunQueue&) = delete;
  CRunQueue& operator=(const CRunQueue&) = delete;
  bool empty() const { return m_head == m_tail; }
  size_t size() const { return uint32_t(m_tail - m_head); }
  const T& front() const { return m_data[m_head & m_mask]; }
  const T& back() const { return m_data[(m_tail - 1) & m_mask]; }
  const T& operator[](size_t i) const { return m_data[(m_head + uint32_t(i)) & m_mask]; }
  void push_back(const T& item) { Slot() = item; }
  // A new item at the back, to be filled in place (every field: the slot may hold an old one).
  T& Slot() {
    if (uint32_t(m_tail - m_head) == m_capacity) Grow();
    return m_data[m_tail++ & m_mask];
  }
  void pop_front() { ++m_head; }
  void pop_back() { --m_tail; }
  void clear() { m_head = m_tail = 0; }

 private:
  void Grow() {
    const uint32_t capacity = m_capacity ? m_capacity * 2 : 16;
    std::unique_ptr<T[]> items = std::make_unique<T[]>(capacity);
    for (uint32_t i = m_head; i != m_tail; ++i) items[i - m_head] = m_data[i & m_mask];
    m_tail -= m_head;
    m_head = 0;
    m_items = std::move(items);
    m_data = m_items.get();
    m_capacity = capacity;
    m_mask = capacity - 1;
  }
  std::unique_ptr<T[]> m_items;
  T* m_data = nullptr;
  uint32_t m_capacity = 0, m_mask = 0;
  uint32_t m_head = 0, m_tail = 0;
};

struct GpsPoint {
  int64_t tripMs;
  int recording;  // library index
  int64_t ms;     // in the recording
  double speed;   // km/h
  bool hasHeading;
  int64_t heading;  // unwrapped, hundredths of a degree: differences are turns
};

// An entry of a monotonic queue: the largest (or smallest) values of a running window.
struct Extreme {
  uint64_t index;
  int64_t tripMs;
  double value;
};
struct TurnExtreme {
  uint64_t index;
  int64_t tripMs;
  int64_t heading;
};

// A G-sensor push lasting long enough, waiting for the GPS speed around it to tell braking
// from acceleration.
struct HorizontalRun {
  int64_t fromMs, toMs;  // trip timeline, first and last sample
  GPoint peakAt;
  double peak;
  bool backwards;  // the first horizontal axis pulled backwards at the peak
};

// The G-sensor push rule for one choice of the axis that carries gravity. The axis is a
// property of the whole trip, known only at its end, so the rule runs for all three and
// Finish keeps the one that holds.
struct HorizontalRule {
  int h1 = 0, h2 = 0;  // the horizontal axes
  bool active = false;
  HorizontalRun run{};
  int64_t endMs = 0;
  double endPeriodMs = 0;
  double lengthMs = 0;
  std::deque<HorizontalRun> waiting;  // for the speed trend, in time order
  std::vector<Hit> hits;
};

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
// (the moment the camera most likely reacted to) among the samples inside its media, or at
// its start without G-sensor data.
Incident LockedIncident(const RecordingTelemetry& r, const std::vector<GPoint>& samples,
                        int64_t offset) {
  Incident inc;
  inc.kind = IncidentKind::Locked;
  inc.iRecording = r.iRecording;
  inc.unit = IncidentUnit::None;
  inc.dblStrength = 1;
  if (!samples.empty()) {
    const std::array<double, 3> typical = Typical(samples, 0, samples.size());
    double best = -1;
    size_t at = 0;
    for (size_t i = 0; i < samples.size(); ++i)
      for (int a = 0; a < 3; ++a)
        if (std::fabs(samples[i].g[a] - typical[a]) > best) {
          best = std::fabs(samples[i].g[a] - typical[a]);
          at = i;
        }
    inc.llMs = samples[at].ms;
    inc.dblPeak = best;
    inc.unit = IncidentUnit::G;
  }
  inc.llTripMs = inc.llFirstTripMs = inc.llLastTripMs = offset + inc.llMs;
  return inc;
}

// The items of v in time order: v itself when it is (as every reader gives it), else a sorted
// copy kept in scratch.
template <typename T>
const std::vector<T>& InTimeOrder(const std::vector<T>& v, std::vector<T>& scratch) {
  auto earlier = [](const T& a, const T& b) { return a.timeMs < b.timeMs; };
  if (std::is_sorted(v.begin(), v.end(), earlier)) return v;
  scratch = v;
  std::stable_sort(scratch.begin(), scratch.end(), earlier);
  return scratch;
}

}  // namespace

IncidentThresholds ClampedWindows(IncidentThresholds t) {
  auto clamp = [](int& ms, IncidentWindowRange r) { ms = std::clamp(ms, r.minMs, r.maxMs); };
  clamp(t.iImpactWindowMs, kImpactWindowRange);
  clamp(t.iSpeedWindowMs, kSpeedWindowRange);
  clamp(t.iHorizontalMs, kHorizontalRange);
  clamp(t.iSwerveWindowMs, kSwerveWindowRange);
  clamp(t.iMergeMs, kMergeRange);
  return t;
}

struct CIncidentScanner::State {
  IncidentThresholds t;
  int64_t offset = 0;  // where the next recording starts on the trip timeline

  // GPS fixes of the last few seconds (and back to what the waiting G-sensor work needs).
  CRunQueue<GpsPoint> gps;
  uint64_t gpsFirst = 0;  // index of gps.front() among all fixes of the trip
  uint64_t gpsCount = 0;
  bool haveHeading = false;
  int64_t lastHeading = 0;  // unwrapped
  int64_t lastHeadingRaw = 0;
  CRunQueue<Extreme> speedMax, speedMin;
  CRunQueue<TurnExtreme> turnMax, turnMin;
  int64_t lastSlow = -1;  // index of the last fix below the swerve speed

  // Impact: the rest values of the last window.
  struct Rest {
    int64_t tripMs;
    std::array<double, 3> rest;
  };
  CRunQueue<Rest> rests;
  bool haveRest = false;
  double lastStepMs = -1, lastAlpha = 0;

  // G-sensor samples of the recording being gathered (the typical values are per recording).
  std::vector<GPoint> group;
  std::array<CValueCounts, 3> groupValues;  // of the group, per axis
  std::array<CValueCounts, 3> tripValues;   // of the groups flushed so far
  std::array<HorizontalRule, 3> horizontal;

  std::vector<Hit> impacts, speeds, swerves;
  std::vector<Incident> locked;

  void AddGps(const GpsPoint& p);
  void AddImpact(const GPoint& p);
  void FlushGroup();
  // A sample's distance from the typical value of each axis, and its square.
  struct Deviation {
    std::array<double, 3> g, squared;
  };
  void Horizontal(HorizontalRule& rule, const GPoint& p, const Deviation& d);
  void CloseRun(HorizontalRule& rule);
  void Resolve(bool finished);
  double SpeedTrend(int64_t from, int64_t to) const;
  void TrimGps();
};

CIncidentScanner::CIncidentScanner(const IncidentThresholds& thresholds)
    : m_state(std::make_unique<State>()) {
  m_state->t = ClampedWindows(thresholds);
  for (int c = 0; c < 3; ++c) {
    m_state->horizontal[c].h1 = c == 0 ? 1 : 0;
    m_state->horizontal[c].h2 = c == 2 ? 1 : 2;
  }
}

CIncidentScanner::~CIncidentScanner() = default;

// Hard braking / acceleration from GPS speed: 12 km/h lost in one second is about 0.34 g, the
// deceleration of a firm stop that passengers feel; ordinary stops stay below 0.2 g. Only
// valid fixes count, and a rise is the same rule the other way round.
// Swerve: 45 degrees in 2 s at 30 km/h or more is a lane change made in a hurry or an evasive
// turn; at that speed ordinary curves turn far slower, and below it turning into a street
// is normal driving. Fixes with an out-of-range heading are left out.
void CIncidentScanner::State::AddGps(const GpsPoint& p) {
  const uint64_t i = gpsCount++;

  // The largest rise and fall against any fix of the window before this one.
  while (!speedMax.empty() && p.tripMs - speedMax.front().tripMs > t.iSpeedWindowMs)
    speedMax.pop_front();
  while (!speedMin.empty() && p.tripMs - speedMin.front().tripMs > t.iSpeedWindowMs)
    speedMin.pop_front();
  if (!speedMax.empty()) {
    const double fall = std::max(0.0, speedMax.front().value - p.speed);
    const double rise = std::max(0.0, p.speed - speedMin.front().value);
    if (fall + kEpsilon >= t.dblSpeedChangeKmh)
      speeds.push_back({IncidentKind::HardBraking, p.recording, p.ms, p.tripMs, fall,
                        IncidentUnit::KmhChange, fall / t.dblSpeedChangeKmh});
    if (rise + kEpsilon >= t.dblSpeedChangeKmh)
      speeds.push_back({IncidentKind::HardAcceleration, p.recording, p.ms, p.tripMs, rise,
                        IncidentUnit::KmhChange, rise / t.dblSpeedChangeKmh});
  }
  while (!speedMax.empty() && speedMax.back().value <= p.speed) speedMax.pop_back();
  speedMax.push_back({i, p.tripMs, p.speed});
  while (!speedMin.empty() && speedMin.back().value >= p.speed) speedMin.pop_back();
  speedMin.push_back({i, p.tripMs, p.speed});

  // The largest turn against any fix of the window that kept its speed. Within a window whose
  // headings span at most half a turn, the largest turn is the distance to the window's
  // largest or smallest unwrapped heading; a window sweeping further (a turn on the spot) is
  // compared fix by fix.
  const bool slow = p.speed + kEpsilon < t.dblSwerveMinKmh;
  if (p.hasHeading && !slow) {
    auto expired = [&](auto& q) {
      while (!q.empty() && (static_cast<int64_t>(q.front().index) <= lastSlow ||
                            p.tripMs - q.front().tripMs > t.iSwerveWindowMs))
        q.pop_front();
    };
    expired(turnMax);
    expired(turnMin);
    int64_t turn = 0;
    if (!turnMax.empty()) {
      turn = std::max(turnMax.front().heading - p.heading, p.heading - turnMin.front().heading);
      if (turn > kHalfTurn) {
        // A half turn is the most there is. A window of more than kMaxTurnScan fixes is no GPS
        // (ten seconds at ten fixes a second are a hundred): its latest fixes stand for it.
        turn = 0;
        const uint64_t stop = i - std::min<uint64_t>(i - gpsFirst, kMaxTurnScan);
        for (uint64_t j = i; j-- > stop && turn < kHalfTurn;) {
          const GpsPoint& q = gps[j - gpsFirst];
          if (p.tripMs - q.tripMs > t.iSwerveWindowMs || static_cast<int64_t>(j) <= lastSlow) break;
          if (!q.hasHeading) continue;
          int64_t d = (p.heading - q.heading) % kFullTurn;
          if (d < 0) d = -d;
          turn = std::max(turn, d > kHalfTurn ? kFullTurn - d : d);
        }
      }
    }
    const double degrees = double(turn) / kHeadingUnitsPerDegree;
    if (degrees + kEpsilon >= t.dblSwerveDeg)
      swerves.push_back({IncidentKind::Swerve, p.recording, p.ms, p.tripMs, degrees,
                         IncidentUnit::Degrees, degrees / t.dblSwerveDeg});
  }
  if (p.hasHeading) {
    while (!turnMax.empty() && turnMax.back().heading <= p.heading) turnMax.pop_back();
    turnMax.push_back({i, p.tripMs, p.heading});
    while (!turnMin.empty() && turnMin.back().heading >= p.heading) turnMin.pop_back();
    turnMin.push_back({i, p.tripMs, p.heading});
  }
  if (slow) lastSlow = static_cast<int64_t>(i);
}

// Impact: a knock, a kerb strike, a collision, a door slammed into the parked car. Such a
// shock lasts a few hundredths of a second, far shorter than braking or cornering, which
// never reach 1.5 g in a car (a full emergency stop is about 1 g). Each sample is compared
// with the axis's rest value as it stood one window earlier, so a slow change (a slope, the
// camera re-aimed) moves the rest value instead of firing.
void CIncidentScanner::State::AddImpact(const GPoint& p) {
  if (!haveRest) {
    haveRest = true;
    rests.push_back({p.tripMs, p.g});
    return;
  }
  const Rest& previous = rests.back();
  const double dt = std::max(1.0, double(p.tripMs - previous.tripMs));
  // Samples mostly come at one rate: the weight of a step is worked out once per step length.
  if (dt != lastStepMs) {
    lastStepMs = dt;
    lastAlpha = dt / (kRestTimeConstantMs + dt);
  }
  const double alpha = lastAlpha;
  std::array<double, 3> rest;
  for (int a = 0; a < 3; ++a) rest[a] = previous.rest[a] + alpha * (p.g[a] - previous.rest[a]);
  // The rest value at the last sample at least a window before this one.
  while (rests.size() >= 2 && rests[1].tripMs <= p.tripMs - t.iImpactWindowMs) rests.pop_front();
  const Rest& ref = rests.front();
  // Right after a stretch without samples there is no rest value to compare with.
  if (p.tripMs - ref.tripMs <= t.iImpactWindowMs + kMaxGapPeriods * p.periodMs) {
    double peak = 0;
    for (int a = 0; a < 3; ++a) peak = std::max(peak, std::fabs(p.g[a] - ref.rest[a]));
    if (peak + kEpsilon >= t.dblImpactG)
      impacts.push_back({IncidentKind::Impact, p.recording, p.ms, p.tripMs, peak, IncidentUnit::G,
                         peak / t.dblImpactG});
  }
  rests.push_back({p.tripMs, rest});
}

// Hard braking / acceleration from the G-sensor: 0.45 g held for 0.3 s is a firm stop or a
// fast start; potholes and kerbs are shorter, gentle driving stays below 0.3 g. Gravity is
// taken out by measuring only the two axes that do not carry it at rest, each from its
// typical value, so a camera mounted tilted or on its side reads the same. The axis carrying
// gravity is one for the whole trip (the camera stays in its mount); the typical values are
// taken per recording, so a camera re-aimed between two recordings, or one that slowly tilts,
// does not read as a long push.
void CIncidentScanner::State::FlushGroup() {
  if (group.empty()) return;
  const std::array<double, 3> typical = {groupValues[0].Median(), groupValues[1].Median(),
                                         groupValues[2].Median()};
  for (int a = 0; a < 3; ++a) {
    tripValues[a].Add(groupValues[a]);
    groupValues[a].Clear();
  }
  const double threshold = t.dblHorizontalG;
  // Most samples are far below the threshold: their squares say so without the root, and a
  // sample quiet for all three choices of the gravity axis while no run is open changes
  // nothing.
  const bool canBeQuiet = threshold > 1e-3;
  const double quietBelow = 0.81 * threshold * threshold;
  for (const GPoint& p : group) {
    Deviation d;
    for (int a = 0; a < 3; ++a) {
      d.g[a] = p.g[a] - typical[a];
      d.squared[a] = d.g[a] * d.g[a];
    }
    if (canBeQuiet && !horizontal[0].active && !horizontal[1].active && !horizontal[2].active &&
        d.squared[1] + d.squared[2] < quietBelow && d.squared[0] + d.squared[2] < quietBelow &&
        d.squared[0] + d.squared[1] < quietBelow)
      continue;
    for (HorizontalRule& rule : horizontal) Horizontal(rule, p, d);
  }
  group.clear();
}

void CIncidentScanner::State::Horizontal(HorizontalRule& rule, const GPoint& p,
                                         const Deviation& d) {
  const double a = d.g[rule.h1];
  const double b = d.g[rule.h2];
  const double threshold = t.dblHorizontalG;
  double magnitude = 0;
  const bool quiet =
      threshold > 1e-3 && d.squared[rule.h1] + d.squared[rule.h2] < 0.81 * threshold * threshold;
  if (!quiet) magnitude = std::hypot(a, b);
  const bool above = !quiet && magnitude + kEpsilon >= threshold;
  if (rule.active && above && p.tripMs - rule.endMs <= kMaxGapPeriods * rule.endPeriodMs) {
    rule.lengthMs += p.periodMs;
    if (magnitude > rule.run.peak) {
      rule.run.peak = magnitude;
      rule.run.peakAt = p;
      rule.run.backwards = a < 0;
    }
    rule.run.toMs = rule.endMs = p.tripMs;
    rule.endPeriodMs = p.periodMs;
    return;
  }
  if (rule.active) CloseRun(rule);
  if (!above) return;
  rule.active = true;
  rule.run = {p.tripMs, p.tripMs, p, magnitude, a < 0};
  rule.endMs = p.tripMs;
  rule.endPeriodMs = p.periodMs;
  rule.lengthMs = p.periodMs;
}

void CIncidentScanner::State::CloseRun(HorizontalRule& rule) {
  rule.active = false;
  if (rule.lengthMs + kEpsilon >= t.iHorizontalMs) rule.waiting.push_back(rule.run);
}

// The GPS speed change over [from, to] on the trip timeline; 0 without two valid fixes.
double CIncidentScanner::State::SpeedTrend(int64_t from, int64_t to) const {
  // The first fix at or after from, and the first one after to.
  auto firstAfter = [&](size_t lo, auto before) {
    size_t hi = gps.size();
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (before(gps[mid].tripMs))
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  };
  const size_t first = firstAfter(0, [&](int64_t ms) { return ms < from; });
  const size_t end = firstAfter(first, [&](int64_t ms) { return ms <= to; });
  return end - first >= 2 ? gps[end - 1].speed - gps[first].speed : 0;
}

// Runs whose speed trend is known (the GPS has passed their end, or the trip is over) become
// hits.
void CIncidentScanner::State::Resolve(bool finished) {
  const int64_t newest = gps.empty() ? INT64_MIN : gps.back().tripMs;
  for (HorizontalRule& rule : horizontal) {
    while (!rule.waiting.empty() && (finished || newest > rule.waiting.front().toMs + 1000)) {
      const HorizontalRun& run = rule.waiting.front();
      const double trend = SpeedTrend(run.fromMs - 1000, run.toMs + 1000);
      // Without a clear speed change the first horizontal axis decides: the cameras point it
      // along the car, positive forward, so a pull backwards is braking.
      bool braking = run.backwards;
      if (trend <= -kSpeedTrendKmh) braking = true;
      if (trend >= kSpeedTrendKmh) braking = false;
      const GPoint& p = run.peakAt;
      rule.hits.push_back({braking ? IncidentKind::HardBraking : IncidentKind::HardAcceleration,
                           p.recording, p.ms, p.tripMs, run.peak, IncidentUnit::G,
                           run.peak / t.dblHorizontalG});
      rule.waiting.pop_front();
    }
  }
}

// Drops the fixes no rule can look at any more.
void CIncidentScanner::State::TrimGps() {
  if (gps.empty()) return;
  int64_t keep = gps.back().tripMs - std::max(t.iSpeedWindowMs, t.iSwerveWindowMs);
  auto need = [&](int64_t fromMs) { keep = std::min(keep, fromMs - 1000); };
  if (!group.empty()) need(group.front().tripMs);
  for (const HorizontalRule& rule : horizontal) {
    if (rule.active) need(rule.run.fromMs);
    if (!rule.waiting.empty()) need(rule.waiting.front().fromMs);
  }
  while (!gps.empty() && gps.front().tripMs < keep) {
    gps.pop_front();
    ++gpsFirst;
  }
}

void CIncidentScanner::Add(const RecordingTelemetry& r) {
  State& s = *m_state;
  // Telemetry the camera wrote past the end of the media (or before its start) belongs to no
  // moment of it and is not used.
  const int64_t mediaEnd = RecordingLengthMs(r);
  std::vector<TelemetryFix> sortedFixes;
  for (const TelemetryFix& f : InTimeOrder(r.fixes, sortedFixes)) {
    const int64_t ms = f.timeMs;
    if (ms >= mediaEnd) break;
    // An invalid fix says nothing about speed or heading.
    if (ms < 0 || !f.valid || !std::isfinite(f.speedKmh)) continue;
    GpsPoint& p = s.gps.Slot();  // the fix joins the window here; AddGps works on it there
    p.tripMs = s.offset + ms;
    p.recording = r.iRecording;
    p.ms = ms;
    p.speed = f.speedKmh;
    p.hasHeading = false;
    p.heading = 0;
    if (HasHeading(f)) {
      // 0 <= heading < 360: rounding half up is rounding to nearest.
      // 0 <= raw <= kFullTurn before the wrap, so the wrap is one subtraction; two headings in
      // [0, kFullTurn) differ by less than a full turn.
      int64_t raw = static_cast<int64_t>(f.headingDeg * kHeadingUnitsPerDegree + 0.5);
      if (raw >= kFullTurn) raw -= kFullTurn;
      int64_t step = 0;
      if (s.haveHeading) {
        step = raw - s.lastHeadingRaw;
        if (step > kHalfTurn) step -= kFullTurn;
        if (step <= -kHalfTurn) step += kFullTurn;
      }
      s.lastHeading = s.haveHeading ? s.lastHeading + step : raw;
      s.lastHeadingRaw = raw;
      s.haveHeading = true;
      p.hasHeading = true;
      p.heading = s.lastHeading;
    }
    s.AddGps(p);
  }
  s.Resolve(false);

  const double periodMs = 1000.0 / SampleRate(r);
  std::vector<GSensorPoint> sortedSamples;
  size_t first = s.group.size();  // where this recording's samples begin in the group
  for (const GSensorPoint& g : InTimeOrder(r.samples, sortedSamples)) {
    const int64_t ms = g.timeMs;
    if (ms >= mediaEnd) break;
    if (ms < 0 || !std::isfinite(g.x) || !std::isfinite(g.y) || !std::isfinite(g.z)) continue;
    // The typical values are taken over the samples of one recording.
    if (first == s.group.size() && !s.group.empty() && s.group.back().recording != r.iRecording) {
      s.FlushGroup();
      first = 0;
    }
    GPoint& p = s.group.emplace_back();
    p.tripMs = s.offset + ms;
    p.recording = r.iRecording;
    p.ms = ms;
    p.periodMs = periodMs;
    p.g = {g.x, g.y, g.z};
    s.AddImpact(p);
    for (int a = 0; a < 3; ++a) s.groupValues[a].Add(p.g[a]);
  }
  if (r.bLocked) {
    const std::vector<GPoint> own(s.group.begin() + static_cast<long>(first), s.group.end());
    s.locked.push_back(LockedIncident(r, own, s.offset));
  }
  s.offset += RecordingLengthMs(r);
  s.TrimGps();
}

std::vector<Incident> CIncidentScanner::Finish() {
  State& s = *m_state;
  s.FlushGroup();
  for (HorizontalRule& rule : s.horizontal)
    if (rule.active) s.CloseRun(rule);
  s.Resolve(true);
  std::vector<Hit> hits = std::move(s.impacts);
  hits.insert(hits.end(), s.speeds.begin(), s.speeds.end());
  if (!s.tripValues[0].Empty()) {
    const int gravity =
        GravityOf({s.tripValues[0].Median(), s.tripValues[1].Median(), s.tripValues[2].Median()});
    const std::vector<Hit>& horizontal = s.horizontal[gravity].hits;
    hits.insert(hits.end(), horizontal.begin(), horizontal.end());
  }
  hits.insert(hits.end(), s.swerves.begin(), s.swerves.end());
  std::vector<Incident> out = Merge(std::move(hits), s.t.iMergeMs);
  out.insert(out.end(), s.locked.begin(), s.locked.end());
  std::stable_sort(out.begin(), out.end(), [](const Incident& a, const Incident& b) {
    return a.llTripMs != b.llTripMs ? a.llTripMs < b.llTripMs : a.kind < b.kind;
  });
  return out;
}

double SampleRate(const RecordingTelemetry& r) {
  if (r.dblGsensorRate > 0) return r.dblGsensorRate;
  if (r.uiDurationMs > 0 && !r.samples.empty()) return r.samples.size() * 1000.0 / r.uiDurationMs;
  return 10;
}

int FindGravityAxis(const std::vector<GSensorPoint>& samples) {
  if (samples.empty()) return -1;
  std::vector<GPoint> g;
  for (const GSensorPoint& s : samples) g.push_back({0, 0, 0, 0, {s.x, s.y, s.z}});
  return GravityOf(Typical(g, 0, g.size()));
}

std::vector<Incident> DetectIncidents(const std::vector<RecordingTelemetry>& trip,
                                      const IncidentThresholds& t) {
  CIncidentScanner scanner(t);
  for (const RecordingTelemetry& r : trip) scanner.Add(r);
  return scanner.Finish();
}
