// SPDX-License-Identifier: GPL-3.0-or-later
// The whole trip on the OpenStreetMap page: when a recording is loaded, the route of every
// recording of its trip goes to the page (once per trip; within a trip only the current
// recording changes), and a click on that route plays the nearest recording and time. Nothing
// of it runs while the map is off, shows another kind, or has no page loaded: the playback
// clock never waits for it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/incidents/incident.h"
#include "map/mapstatements.h"

class CCefHtmlMap;
class CVideoMountMgr;

class CMapTrip {
 public:
  struct Hooks {
    std::function<bool()> mapShown;                    // the map is switched on
    std::function<bool()> kmh;                         // the speed label shows km/h
    std::function<void(int file, long long ms)> play;  // play recording file from ms
    // The incidents of trip group, and the name the user reads for one ("Impact · locked").
    std::function<std::vector<Incident>(int group)> incidents;
    std::function<std::string(const Incident& incident)> kindName;
  };

  // map and library must outlive this object.
  CMapTrip(CCefHtmlMap& map, CVideoMountMgr& library, Hooks hooks);

  // A recording was loaded (or the current one cleared): sends the trip when it changed.
  void Update();
  // The page starts empty after a load: the trip goes again.
  void Forget() { m_strSentKey.clear(); }
  // The route point the user clicked: fix of recording file.
  void Seek(int file, int fix);
  // The incidents of trip group have been found (after the trip went out without them): they
  // go onto its route when it is the one on the page.
  void OnIncidentsFound(int group);

  // The most incident markers a trip puts on the map.
  static constexpr size_t kMaxMapIncidents = 2000;

 private:
  std::vector<TripIncident> PlaceIncidents(int group, const std::vector<TripPart>& parts) const;

  CCefHtmlMap& m_map;
  CVideoMountMgr& m_library;
  Hooks m_hooks;
  std::string m_strSentKey;
  int m_iSentGroup = -1;
  std::vector<TripPart> m_sentParts;  // the route on the page, for incidents found later
  int m_iSentCurrent = -1;
  bool m_bSentKmh = true;
};

// The markers of incidents on a trip's route parts (what CMapTrip sends): gpsRate gives the
// fixes per second of a recording, below 0 for one that does not exist.
std::vector<TripIncident> PlaceTripIncidents(
    const std::vector<Incident>& incidents, const std::vector<TripPart>& parts,
    const std::function<double(int recording)>& gpsRate,
    const std::function<std::string(const Incident& incident)>& kindName);
