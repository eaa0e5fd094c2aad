// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/copyworker.h"

#include <QMetaObject>
#include <QPointer>

CCopyWorker::CCopyWorker(QObject* parent) : QObject(parent) {}

CCopyWorker::~CCopyWorker() { CancelAndWait(); }

bool CCopyWorker::Start(CopyPlan plan) {
  if (IsRunning()) return false;
  m_cancel = false;
  m_outcome = CopyOutcome{};
  m_destination = plan.destination;
  const int run = ++m_run;
  m_thread = std::thread([this, run, plan = std::move(plan)] {
    CopyOutcome outcome = RunCopyPlan(plan, &m_cancel, [this, run](int percent) {
      QMetaObject::invokeMethod(
          this,
          [this, run, percent] {
            if (run == m_run) emit progress(percent);
          },
          Qt::QueuedConnection);
    });
    // Handed over on the owner's thread; a worker destroyed meanwhile drops the call, and a
    // run that CancelAndWait already ended is not reported.
    QMetaObject::invokeMethod(
        this,
        [this, run, outcome = std::move(outcome)]() mutable {
          if (run != m_run || !m_thread.joinable()) return;
          m_outcome = std::move(outcome);
          m_thread.join();
          emit finished();
        },
        Qt::QueuedConnection);
  });
  return true;
}

void CCopyWorker::CancelAndWait() {
  if (!m_thread.joinable()) return;
  m_cancel = true;
  m_thread.join();
  ++m_run;
}
