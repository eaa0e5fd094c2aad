// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/incidentsearch.h"

#include <QMetaObject>
#include <cstdio>

#include "core/library/videomountmgr.h"

CIncidentSearch::CIncidentSearch(QObject* parent) : QObject(parent) {
  // One search at a time, in the order asked: each reads a whole trip from the card, and two
  // at once would only share the same medium.
  m_pool.setMaxThreadCount(1);
  m_pool.setObjectName(QStringLiteral("IncidentSearch"));
}

CIncidentSearch::~CIncidentSearch() {
  CancelAll();
  m_pool.waitForDone();
}

std::string CIncidentSearch::ThresholdsKey(const IncidentThresholds& t) {
  char text[256];
  std::snprintf(text, sizeof text, "%.17g %d %.17g %d %.17g %d %.17g %d %.17g %d", t.dblImpactG,
                t.iImpactWindowMs, t.dblSpeedChangeKmh, t.iSpeedWindowMs, t.dblHorizontalG,
                t.iHorizontalMs, t.dblSwerveDeg, t.iSwerveWindowMs, t.dblSwerveMinKmh, t.iMergeMs);
  return text;
}

void CIncidentSearch::SetProgressHook(ProgressHook hook) {
  m_pHook = hook ? std::make_shared<ProgressHook>(std::move(hook)) : nullptr;
}

bool CIncidentSearch::IsSearching(int group) const {
  return group < 0 ? !m_pending.empty() : m_pending.count(group) != 0;
}

void CIncidentSearch::CancelAll() {
  for (auto& [group, pending] : m_pending) pending.cancel->store(true);
  m_pending.clear();
}

void CIncidentSearch::Request(const CVideoMountMgr& library, int group,
                              const IncidentThresholds& thresholds, const std::string& key,
                              const std::set<int>& wanted) {
  for (auto it = m_pending.begin(); it != m_pending.end();) {
    const bool overtaken = it->first == group && it->second.strKey != key;
    if (overtaken || (it->first != group && !wanted.count(it->first))) {
      it->second.cancel->store(true);
      it = m_pending.erase(it);
    } else {
      ++it;
    }
  }
  if (m_pending.count(group)) return;  // this very search is under way
  TripRecordings trip = CopyTripRecordings(library, group);
  if (trip.iGroup < 0) return;

  Pending& pending = m_pending[group];
  pending.strKey = key;
  pending.generation = m_nextGeneration++;
  pending.cancel = std::make_shared<std::atomic<bool>>(false);
  ++m_nStarted;
  m_pool.start([this, group, key, generation = pending.generation, cancel = pending.cancel,
                hook = m_pHook, trip = std::move(trip), thresholds] {
    TripIncidents result;
    if (!cancel->load()) {
      result = FindTripIncidents(trip, thresholds, cancel.get(), [&](int done, int total) {
        if (hook) (*hook)(group, done, total);
      });
    }
    // Queued to this object's thread; dropped by Qt with the object should it go first (the
    // destructor waits for this worker, so the object is still whole while it posts).
    QMetaObject::invokeMethod(
        this,
        [this, group, generation, key, result = std::move(result)] {
          Deliver(group, generation, key, result);
        },
        Qt::QueuedConnection);
  });
}

void CIncidentSearch::Deliver(int group, uint64_t generation, const std::string& key,
                              const TripIncidents& result) {
  const auto it = m_pending.find(group);
  if (it == m_pending.end() || it->second.generation != generation) {
    ++m_nDropped;
    return;
  }
  m_pending.erase(it);
  emit found(group, key, result);
}
