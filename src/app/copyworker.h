// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a planned copy of recordings on a thread of its own, so that the window repaints,
// answers and can cancel during a long copy. Progress and the end reach the owner's thread as
// queued signals; core's copy routine does the work.
#pragma once

#include <QObject>
#include <atomic>
#include <string>
#include <thread>

#include "core/library/copyplan.h"

class CCopyWorker : public QObject {
  Q_OBJECT
 public:
  explicit CCopyWorker(QObject* parent = nullptr);
  // Cancels a running copy and waits for its thread (the partial file is removed by then).
  ~CCopyWorker() override;

  // Starts copying plan; false when a copy is still running.
  bool Start(CopyPlan plan);
  bool IsRunning() const { return m_thread.joinable(); }
  // Asks the running copy to stop; finished() follows once it has.
  void Cancel() { m_cancel = true; }
  // Cancels and waits until the thread has ended; finished() is not sent then.
  void CancelAndWait();
  // The outcome of the copy that finished last.
  const CopyOutcome& Outcome() const { return m_outcome; }
  // The folder the copy that started last goes into.
  const std::string& Destination() const { return m_destination; }

 signals:
  void progress(int percent);
  void finished();

 private:
  std::thread m_thread;
  std::atomic<bool> m_cancel{false};
  CopyOutcome m_outcome;
  std::string m_destination;
  int m_run = 0;  // which run a queued report belongs to; only the owner's thread uses it
};
