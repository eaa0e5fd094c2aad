// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/clipsavecommand.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QStandardPaths>
#include <QWidget>
#include <algorithm>

#include "app/appstrings.h"
#include "app/boardnotes.h"
#include "app/folderdialog.h"
#include "clip/cliploader.h"
#include "core/library/libraryviews.h"
#include "core/library/trackformat.h"
#include "core/library/videomountmgr.h"
#include "stringids.h"

namespace {

QString Seconds(int64_t ms) { return LocalNumber(ms / 1000.0, 2); }

QString Fill(unsigned id, const QString& value) {
  return QString::fromStdString(SubstitutePath(LangStd(id), value.toStdString()));
}

}  // namespace

CClipSaveCommand::CClipSaveCommand(QWidget* parent, CVideoMountMgr& library, IMainWnd* mainWnd)
    : QObject(parent), m_pParent(parent), m_library(library), m_pMainWnd(mainWnd) {}

CClipSaveCommand::~CClipSaveCommand() {
  // The writer removes what it wrote so far when its progress call says stop.
  m_bCancel = true;
  // Destroying a std::thread that is still joinable ends the program, and the worker uses this
  // object until it returns.
  if (m_worker.joinable()) m_worker.join();
}

QString CClipSaveCommand::ResultText(const ClipResult& result, const ClipPlan& plan) {
  if (!result.ok) return Fill(textid::kClipNotSaved, QString::fromStdString(result.error));
  QStringList lines;
  lines << Fill(textid::kClipSaved, QString::fromStdString(result.strVideoPath));
  for (size_t c = 1; c < result.channels.size(); ++c)  // the other channels of the moment
    lines << Fill(textid::kClipSaved, QString::fromStdString(result.channels[c].strVideoPath));
  // Shown to a hundredth of a second: a clip that starts where it was asked says nothing.
  if (result.llKeyFrameLeadMs >= 5)
    lines << Fill(textid::kClipKeyFrameLead, Seconds(result.llKeyFrameLeadMs));
  lines << Fill(textid::kClipLength, Seconds(result.llDurationMs));
  if (result.nRecordings > 1)
    lines << Fill(textid::kClipJoined, QString::number(result.nRecordings));
  const int first = result.iFirstPiece, after = first + result.nRecordings;
  const int pieces = static_cast<int>(plan.pieces.size());
  if (first > 0 && first < pieces)
    lines << Fill(textid::kClipNotJoinedBefore,
                  QString::fromStdString(plan.pieces[first].file.strFileName));
  if (result.nRecordings > 0 && after < pieces)
    lines << Fill(textid::kClipNotJoined,
                  QString::fromStdString(plan.pieces[after].file.strFileName));
  if (result.bCutShort) lines << Lang(textid::kClipCutShort);
  if (const int k = result.iSoundNotJoined; !result.bAudio && k >= 0 && k < pieces)
    lines << Fill(textid::kClipSoundNotJoined,
                  QString::fromStdString(plan.pieces[k].file.strFileName));
  else if (!result.bAudio)
    lines << Lang(textid::kClipNoSound);
  return lines.join('\n');
}

QString CClipSaveCommand::ClipFolder() {
  m_strAskedFolder.clear();
  // Asked once: the folder chosen is where every later clip goes, until the settings dialog
  // changes it (or it is gone, when it is asked again).
  if (const std::string stored = CAppSetting::GetInstance().ReadClipFolder(); !stored.empty())
    return QString::fromStdString(stored);
  // Kept once a clip was written there: a folder that takes no clip is asked for again.
  m_strAskedFolder = AskFolder();
  return m_strAskedFolder;
}

QString CClipSaveCommand::AskFolder() {
  if (m_folderChooser) return m_folderChooser();
  return AskClipFolder(m_pParent, Lang(textid::kClipChooseFolder));
}

QString CClipSaveCommand::AskClipFolder(QWidget* parent, const QString& title,
                                        const QString& startFolder) {
  std::string start = startFolder.toStdString();
  if (start.empty()) start = CAppSetting::GetInstance().ReadClipFolder();
  if (start.empty()) {
    const std::string documents =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    if (!CAppSetting::GetKmlFolder(documents, start)) start = documents;
  }
  CFolderDialog dialog(title, QString::fromStdString(start), parent);
  if (dialog.DoModal() != CFolderDialog::kOk) return {};
  return dialog.GetFolderPath();
}

bool CClipSaveCommand::Save(const ClipRequest& request) {
  const std::string caption = LangStd(textid::kSaveClipCaption);
  if (IsRunning()) {
    if (m_pMainWnd)
      m_pMainWnd->MessageBox(LangStd(textid::kClipBusy), caption, MsgBoxButtons::Ok,
                             MsgBoxIcon::None);
    return false;
  }
  if (request.iRecording < 0 || request.iRecording >= m_library.GetFileCount()) {
    if (m_pMainWnd)
      m_pMainWnd->MessageBox(LangStd(textid::kNoFiles), caption, MsgBoxButtons::Ok,
                             MsgBoxIcon::None);
    return false;
  }
  ClipPlan plan = PlanClip(m_library, request);
  if (!plan.ok) {
    if (m_pMainWnd)
      m_pMainWnd->MessageBox(SubstitutePath(LangStd(textid::kClipNotSaved), plan.error), caption,
                             MsgBoxButtons::Ok, MsgBoxIcon::Warning);
    return false;
  }
  const QString folder = ClipFolder();
  if (folder.isEmpty()) return false;
  if (!QDir().mkpath(folder)) {
    if (m_pMainWnd)
      m_pMainWnd->MessageBox(SubstitutePath(LangStd(textid::kClipNotSaved), folder.toStdString()),
                             caption, MsgBoxButtons::Ok, MsgBoxIcon::Warning);
    return false;
  }

  m_bCancel = false;
  m_nShownPercent = -1;
  if (!m_strAskedFolder.isEmpty()) m_strAskedFolder = QDir(folder).absolutePath();
  m_plan = plan;
  OnProgress(0);
  // This object outlives the worker (its destructor joins it), and calls queued for it are
  // dropped when it is destroyed first.
  m_worker = std::thread(
      [this, plan = std::move(plan), target = QDir(folder).absolutePath().toStdString()] {
        ClipResult result;
        const std::unique_ptr<IClipRemuxer> remuxer = LoadClipRemuxer(result.error);
        if (remuxer)
          result = WriteClip(plan, target, *remuxer, [this](double done) {
            const int percent = static_cast<int>(done * 100);
            QMetaObject::invokeMethod(
                this, [this, percent] { OnProgress(percent); }, Qt::QueuedConnection);
            return !m_bCancel.load();
          });
        QMetaObject::invokeMethod(
            this, [this, result] { OnDone(result); }, Qt::QueuedConnection);
      });
  return true;
}

void CClipSaveCommand::OnProgress(int percent) {
  if (!m_pMainWnd || percent == m_nShownPercent) return;
  m_nShownPercent = percent;
  m_pMainWnd->ShowProgress(std::clamp(percent, 0, 100), true);
}

void CClipSaveCommand::OnDone(const ClipResult& result) {
  if (m_worker.joinable()) m_worker.join();
  if (result.ok && !m_strAskedFolder.isEmpty())
    CAppSetting::GetInstance().SaveClipFolder(m_strAskedFolder.toStdString());
  m_strAskedFolder.clear();
  if (m_pMainWnd) {
    m_pMainWnd->ShowProgress(0, false);
    const MsgBoxResult answer = m_pMainWnd->MessageBox(
        ResultText(result, m_plan).toStdString(), LangStd(textid::kSaveClipCaption),
        result.ok ? MsgBoxButtons::OkOpenFolder : MsgBoxButtons::Ok,
        result.ok ? MsgBoxIcon::None : MsgBoxIcon::Warning);
    if (answer == MsgBoxResult::OpenFolder)
      boardnote::OpenFolder(QFileInfo(QString::fromStdString(result.strVideoPath)).path());
  }
  emit finished(result.ok);
}
