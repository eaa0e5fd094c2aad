// SPDX-License-Identifier: GPL-3.0-or-later
// CCopyCommand: the copy of the ticked trips' recordings while the window goes on. It runs the
// library's copy plan on a worker thread, shows its progress on the status board with a Cancel
// button on the board's right end, and at the end lets the library report the failures and
// offers to open the folder the recordings went to.
#pragma once

#include <QObject>
#include <functional>

#include "core/library/copyplan.h"

class CCopyWorker;
class CVideoMountMgr;
class IMainWnd;
class QPushButton;
class QWidget;
struct TarvikControls;

class CCopyCommand : public QObject {
 public:
  // The Cancel button becomes a child of window, beside the controls' status board (made by
  // the time a copy starts); all must outlive this object. done runs when a copy has ended.
  CCopyCommand(QWidget& window, IMainWnd& mainWnd, CVideoMountMgr& library,
               TarvikControls& controls, std::function<void()> done);

  bool IsRunning() const;
  // Starts the copy of plan (made by the library); one copy at a time.
  void Start(CopyPlan plan);
  // The copy stops within one chunk; its end follows as for a finished copy.
  void Cancel();
  // The window closes: the copy stops and its partial file goes, with no report.
  void CancelAndWait();
  // The board shows percent (the Cancel button on it while a copy runs); !show hides it.
  void ShowProgress(int percent, bool show);

 private:
  void OnFinished();

  QWidget& m_window;
  IMainWnd& m_mainWnd;
  CVideoMountMgr& m_library;
  TarvikControls& m_ui;
  std::function<void()> m_done;
  CCopyWorker* m_pWorker = nullptr;  // made by the first copy
  QPushButton* m_pCancel = nullptr;  // over the board's right end while copying
};
