// SPDX-License-Identifier: GPL-3.0-or-later
// WindowFollowers: the main window's views as position observers of the playback session. The
// chart, map, speed label and compass follow through core's followers (positionfollowers.h);
// the GPS lamp, the seek slider, the time read-outs, the incident marks and the whole trip on
// the map each through one function here. The window makes one once its controls exist and
// registers every observer with the session.
#pragma once

#include <memory>
#include <vector>

#include "core/library/positionsync.h"

class CBaseHtmlMap;
class CIncidentCommands;
class CMapTrip;
class CPlaybackReadouts;
class CPlaybackSession;
struct TarvikControls;

class WindowFollowers {
 public:
  // Any of map, readouts, incidents and trip may be null (no map, not made).
  WindowFollowers(TarvikControls& controls, CBaseHtmlMap* map, CPlaybackReadouts* readouts,
                  CIncidentCommands* incidents, CMapTrip* trip);
  ~WindowFollowers();
  // Registers every observer with session (and takes them off again when destroyed).
  void Register(CPlaybackSession& session);

 private:
  std::vector<std::unique_ptr<IPositionObserver>> m_observers;
  CPlaybackSession* m_pSession = nullptr;
};
