// SPDX-License-Identifier: GPL-3.0-or-later
// Where playback is in the current recording, for the views that follow it: the look-ups
// (which fix belongs to a media time, which fixes are already driven), the notices the views
// take, and CPositionSync, which turns the library's telemetry and each playback time into one
// notice for every registered observer. The playback session owns one and publishes through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/library/libraryviews.h"
#include "core/recording/telemetryfix.h"

class CVideoMountMgr;

// ---- look-ups ----
// The fix shown at media time ms, -1 for none. A fix holds from its own time until the next
// one's, the last one for one period (1000 / gpsRate ms; a rate of 0 or less counts as 1). A
// time less than a period before the first fix still shows it (the engine reports -1 while it
// has no media yet).
long FixIndexAt(const std::vector<TelemetryFix>& fixes, double gpsRate, int64_t ms);
// How many fixes, from the first, have passed at ms: every one before the fix of that time, and
// the last one too once its own period is over.
size_t DrivenFixCount(const std::vector<TelemetryFix>& fixes, double gpsRate, int64_t ms);
// The valid fixes with a position among the first count, in decimal degrees.
std::vector<GeoPoint> FixPoints(const std::vector<TelemetryFix>& fixes, size_t count);
// The heading of a fix in whole degrees; 0 when it has none.
int HeadingOf(const TelemetryFix& fix);

// ---- notices ----
enum class PositionKind {
  Time,     // a playback time: the fix there, or none
  Seek,     // the engine jumps to mediaMs: the driven path is drawn again
  NoFix,    // the engine opens or stops a recording: no fix is known for now
  Stopped,  // the user stopped playback: every view shows its rest state
};

struct PositionNotice {
  PositionKind kind = PositionKind::Time;
  int recording = -1;    // the library's current recording; -1 for none
  int64_t mediaMs = -1;  // Time, Seek: ms from the recording's start
  // Time: the valid fix of that time; null when there is none (no track, a time outside it, an
  // invalid fix).
  const TelemetryFix* fix = nullptr;
  // Time: the fix is another one than the one shown before (the first fix always counts as
  // another). The marker and the instruments move only then.
  bool fixChanged = false;
  // Time: the fix shown has a position the map can place (the GPS lamp's state).
  bool located = false;
  bool chartFollows = false;     // Time: the chart is shown and has samples
  bool mapFollows = false;       // Time: the map is shown
  int sliderPos = -1;            // Time, Stopped: the seek slider's place (0..1000); -1 it stays
  std::vector<GeoPoint> driven;  // Seek: the fixes already driven
};

// A view that follows playback. Both calls come on the user-interface thread.
class IPositionObserver {
 public:
  virtual ~IPositionObserver() = default;
  // The current recording's telemetry was loaded, cleared or forgotten.
  virtual void OnTelemetry(const TelemetryNotice& /*notice*/) {}
  virtual void OnPosition(const PositionNotice& notice) = 0;
};

// ---- the publisher ----
class CPositionSync final : public ITelemetryListener {
 public:
  // Listens to library's telemetry from now on. The library must not be used once this is gone
  // (its owner destroys both together, or gives the library another listener first).
  explicit CPositionSync(CVideoMountMgr& library);
  CPositionSync(const CPositionSync&) = delete;
  CPositionSync& operator=(const CPositionSync&) = delete;

  // Observers are told in the order they were added; each must outlive this or be removed.
  void AddObserver(IPositionObserver* observer);
  void RemoveObserver(IPositionObserver* observer);

  // Publishes playback time ms of the current recording. updateChart, updateMap: the chart and
  // the map are shown; sliderPos: where the seek slider goes, -1 to leave it. 1 when the time
  // has a fix with a position (the GPS lamp's state), else 0.
  int SyncToTime(int64_t ms, bool updateChart, bool updateMap, int sliderPos = -1);
  // The engine jumps to ms: the driven path is drawn up to it. Always 1.
  int DrawDrivenPath(uint32_t ms);
  // The engine opens or stops a recording: no fix is known until the next time.
  void PublishNoFix();
  // Playback stopped: the rest state everywhere, the slider at the start.
  void PublishStopped();

  // ITelemetryListener: passes the library's telemetry on, with the track and the samples.
  void OnTelemetry(const TelemetryNotice& notice) override;

 private:
  void Publish(const PositionNotice& notice);

  CVideoMountMgr& m_library;
  std::vector<IPositionObserver*> m_observers;
  // The fix published last. Deliberately not reset when another recording is loaded; forgotten
  // with the current recording.
  long m_iLastGpsIdx = 0;
};
