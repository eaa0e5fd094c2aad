// SPDX-License-Identifier: GPL-3.0-or-later
// CIncidentSearch: the incidents of a trip searched on a worker thread, on a copy of the trip's
// recordings, so that reading the telemetry of a long trip never holds up the window. Each
// result comes back on the user-interface thread through found(); one that was overtaken
// meanwhile (its trip's recordings or the settings changed, or the trip is no longer wanted)
// is dropped there.
#pragma once

#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/incidents/incidentthresholds.h"
#include "core/library/tripincidents.h"

class CVideoMountMgr;

class CIncidentSearch : public QObject {
  Q_OBJECT
 public:
  explicit CIncidentSearch(QObject* parent = nullptr);
  // Stops the search that runs and waits for it.
  ~CIncidentSearch() override;

  // Asks for the incidents of trip group as library holds it now; key names that state (its
  // recordings and the thresholds). Nothing new starts while a search of the same group and
  // key is under way; one of the same group under another key is overtaken. Searches of
  // groups not in wanted are called off.
  void Request(const CVideoMountMgr& library, int group, const IncidentThresholds& thresholds,
               const std::string& key, const std::set<int>& wanted);
  // Calls every search off (the library was emptied or the window goes).
  void CancelAll();
  // Whether a search of group (of any group: -1) has been asked for and not yet come back.
  bool IsSearching(int group = -1) const;

  // What a trip's key says of the thresholds, so that a change of a setting starts afresh.
  static std::string ThresholdsKey(const IncidentThresholds& thresholds);

  // For tests: searches started, results dropped as overtaken, and a call made on the worker
  // thread before each recording is read (done of total), which may hold the search there.
  int StartedSearches() const { return m_nStarted; }
  int DroppedResults() const { return m_nDropped; }
  using ProgressHook = std::function<void(int group, int done, int total)>;
  void SetProgressHook(ProgressHook hook);

 signals:
  // The search of group under key has ended; result holds what it found.
  void found(int group, const std::string& key, const TripIncidents& result);

 private:
  struct Pending {
    std::string strKey;
    uint64_t generation = 0;
    std::shared_ptr<std::atomic<bool>> cancel;
  };
  void Deliver(int group, uint64_t generation, const std::string& key, const TripIncidents& result);

  QThreadPool m_pool;
  std::map<int, Pending> m_pending;  // by group: the one search whose result is wanted
  uint64_t m_nextGeneration = 1;
  int m_nStarted = 0;
  int m_nDropped = 0;
  std::shared_ptr<ProgressHook> m_pHook;  // read by the worker, replaced only between searches
};
