// SPDX-License-Identifier: GPL-3.0-or-later
// "Save clip…" in the window: the clip is planned on the user-interface thread (the plan reads
// the library), written on a worker thread while the progress board shows how far it is, and
// its result told in a message box from the string table. One clip at a time; a window closed
// while a clip is written cancels it, and the writer leaves no partial file behind.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "core/clips/clipplan.h"
#include "core/clips/clipsaver.h"

class QWidget;
class CVideoMountMgr;
class IMainWnd;

class CClipSaveCommand : public QObject {
  Q_OBJECT
 public:
  // parent owns the folder dialog; mainWnd shows the board and the messages. Both and the
  // library must outlive this object.
  CClipSaveCommand(QWidget* parent, CVideoMountMgr& library, IMainWnd* mainWnd);
  ~CClipSaveCommand() override;

  // Plans the clip and starts writing it into the clip folder of the settings, which the user
  // is asked for once (the KML folder offered first) and which is kept from then on. False when
  // nothing was started: another clip is still being written, the plan failed (said in a message)
  // or the dialog was cancelled.
  bool Save(const ClipRequest& request);
  bool IsRunning() const { return m_worker.joinable(); }

  // The result message for a finished clip, from the string table; plan is the clip's plan
  // (a clip that stops at a recording it could not join names that recording).
  static QString ResultText(const ClipResult& result, const ClipPlan& plan = {});

  // The folder dialog for clips, starting at start, or else the clip folder of the settings
  // (or else the KML folder); empty when cancelled. The settings dialog changes the clip
  // folder with it too.
  static QString AskClipFolder(QWidget* parent, const QString& title, const QString& start = {});

  // Tests answer the folder question themselves; an empty answer is a cancel.
  void SetFolderChooser(std::function<QString()> chooser) { m_folderChooser = std::move(chooser); }

 signals:
  // After the result message was shown.
  void finished(bool ok);

 private:
  QString ClipFolder();
  QString AskFolder();
  void OnProgress(int percent);
  void OnDone(const ClipResult& result);

  QWidget* m_pParent;
  CVideoMountMgr& m_library;
  IMainWnd* m_pMainWnd;
  std::function<QString()> m_folderChooser;
  QString m_strAskedFolder;  // the folder the user chose for this clip, kept when it is written
  ClipPlan m_plan;           // of the clip being written
  std::thread m_worker;
  std::atomic<bool> m_bCancel{false};
  int m_nShownPercent = -1;
};
