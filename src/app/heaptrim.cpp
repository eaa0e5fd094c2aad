// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/heaptrim.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QThreadPool>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/trace.h"

CHeapTrimmer::CHeapTrimmer(QObject* parent) : QObject(parent) {
  m_timer.setSingleShot(true);
  m_timer.setInterval(kDelayMs);
  connect(&m_timer, &QTimer::timeout, this, [this] {
    ++m_nTrims;
    // A few milliseconds over a heap of some hundred megabytes: off the user-interface thread.
    QThreadPool::globalInstance()->start([] {
      QElapsedTimer took;
      took.start();
      TrimNow();
      TRACE("heap trimmed in %lld us\n", static_cast<long long>(took.nsecsElapsed() / 1000));
    });
  });
}

void CHeapTrimmer::Schedule() { m_timer.start(); }

void CHeapTrimmer::Watch(QObject* widget) {
  if (widget) widget->installEventFilter(this);
}

bool CHeapTrimmer::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) Schedule();
  return QObject::eventFilter(watched, event);
}

bool CHeapTrimmer::TrimNow() {
#if defined(__GLIBC__)
  // Every heap, not only the top of the main one: freed pages inside them go back too.
  malloc_trim(0);
  return true;
#else
  return false;
#endif
}
