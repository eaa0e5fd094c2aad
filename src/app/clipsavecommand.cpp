#include "app/clipsavecommand.h"

#include <QDir>
#include <QMetaObject>
#include <QStandardPaths>
#include <QWidget>
#include <algorithm>

#include "app/appstrings.h"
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
  if (m_worker.joinable()) m_worker.join();
}

QString CClipSaveCommand::ResultText(const ClipResult& result, const ClipPlan& plan) {
  if (!result.ok) return Fill(textid::kClipNotSaved, QString::fromStdString(result.error));
  QStringList lines;
  lines << Fill(textid::kClipSaved, QString::fromStdString(result.strVideoPath));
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
  if (!result.bAudio) lines << Lang(textid::kClipNoSound);
  return lines.join('\n');
}

QString CClipSaveCommand::AskFolder() {
  if (m_folderChooser) return m_folderChooser();
  if (m_strLastFolder.isEmpty()) {
    const std::string documents =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    std::string folder;
    m_strLastFolder = CAppSetting::GetKmlFolder(documents, folder)
                          ? QString::fromStdString(folder)
                          : QString::fromStdString(documents);
  }
  CFolderDialog dialog(Lang(textid::kClipChooseFolder), m_strLastFolder, m_pParent);
  if (dialog.DoModal() != CFolderDialog::kOk) return {};
  m_strLastFolder = dialog.GetFolderPath();
  return m_strLastFolder;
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
  const QString folder = AskFolder();
  if (folder.isEmpty()) return false;
  if (!QDir().mkpath(folder)) {
    if (m_pMainWnd)
      m_pMainWnd->MessageBox(SubstitutePath(LangStd(textid::kClipNotSaved), folder.toStdString()),
                             caption, MsgBoxButtons::Ok, MsgBoxIcon::Warning);
    return false;
  }

  m_bCancel = false;
  m_nShownPercent = -1;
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
  if (m_pMainWnd) {
    m_pMainWnd->ShowProgress(0, false);
    m_pMainWnd->MessageBox(ResultText(result, m_plan).toStdString(),
                           LangStd(textid::kSaveClipCaption), MsgBoxButtons::Ok,
                           result.ok ? MsgBoxIcon::None : MsgBoxIcon::Warning);
  }
  emit finished(result.ok);
}
