// SPDX-License-Identifier: GPL-3.0-or-later
// Gives the memory the C library's heaps hold free back to the system, a moment after the big
// buffers of a recording or a window size were let go. The engine decodes on many threads, each
// with a heap of its own, and a heap keeps what was freed inside it for reuse: after switching
// between a 1080p and a 720p recording, or in and out of the full window, tens of megabytes of
// freed pictures would stay resident, more after every switch, until the heaps happen to reuse
// them.
#pragma once

#include <QObject>
#include <QTimer>

class CHeapTrimmer final : public QObject {
 public:
  explicit CHeapTrimmer(QObject* parent = nullptr);

  // Trims once kDelayMs after the last call (on a worker thread); a call before then starts the
  // wait again, so a run of switches costs one trim. The wait lets the engine's threads let go
  // of the buffers.
  void Schedule();
  // Schedules a trim whenever widget changes size (the full window and back: surfaces of the
  // whole screen are let go).
  void Watch(QObject* widget);
  // Trims now. False where the C library cannot.
  static bool TrimNow();
  // How many scheduled trims were started.
  int TrimCount() const { return m_nTrims; }

  static constexpr int kDelayMs = 1500;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTimer m_timer;
  int m_nTrims = 0;
};
