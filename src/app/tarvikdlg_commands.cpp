// SPDX-License-Identifier: GPL-3.0-or-later
// CTarvikDlg: the button commands and the file commands on the recording library.
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

#include "app/appstrings.h"
#include "app/boardnotes.h"
#include "app/folderdialog.h"
#include "app/tarvikdlg.h"
#include "app/windowimages.h"
#include "core/settings/appsetting.h"
#include "core/trace.h"
#include "map/basehtmlmap.h"
#include "stringids.h"
#include "widgets/gdipbutton.h"
#include "widgets/gsensorctrl.h"
#include "widgets/statusboardstatic.h"
#include "widgets/tarvikfilelistctrl.h"
#include "widgets/tarvikgrouplistctrl.h"

namespace {

// Which of the two snapshot formats a path names; a path without a known suffix gets the one of
// the chosen filter.
QString WithSnapshotSuffix(const QString& path, bool pngFilter) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ||
      suffix == QLatin1String("png"))
    return path;
  return path + (pngFilter ? QStringLiteral(".png") : QStringLiteral(".jpg"));
}

}  // namespace

// Texts of the boxes the commands show.
static void NoFilesBox(CTarvikDlg& dlg) {
  dlg.MessageBox(LangStd(textid::kNoFiles), LangStd(textid::kTitle), MsgBoxButtons::Ok,
                 MsgBoxIcon::None);
}

static void NothingTickedBox(CTarvikDlg& dlg) {
  dlg.MessageBox(LangStd(textid::kNoneSelected), LangStd(textid::kSelectionCaption),
                 MsgBoxButtons::Ok, MsgBoxIcon::None);
}

void CTarvikDlg::OnPlayPause() { m_session.PlayPause(); }

void CTarvikDlg::OnStop() { m_session.Stop(); }

void CTarvikDlg::OnSnapshot() {
  if (m_videoMountMgr.GetFileCount() == 0) return NoFilesBox(*this);
  const bool paused = m_session.PauseForDialog();
  const QString path = AskSnapshotPath();
  std::string error;
  if (!path.isEmpty()) {
    if (!m_session.SaveSnapshot(path.toStdString(), error)) {
      TRACE("snapshot to %s failed: %s\n", path.toUtf8().constData(), error.c_str());
      // The old file, if any, is still there; the user learns that nothing new was saved.
      const std::string text = SubstitutePath(LangStd(textid::kSnapshotFailed),
                                              QDir::toNativeSeparators(path).toStdString());
      MessageBox(text + "\n" + error, LangStd(textid::kWarning), MsgBoxButtons::Ok,
                 MsgBoxIcon::Warning);
    } else if (!IsCopyRunning()) {  // a running copy keeps its board
      m_ui.statusBoard->ShowNote(boardnote::SnapshotNote(path), boardnote::kNoteMs);
    }
  }
  m_session.ResumeAfterDialog(paused);
}

QString CTarvikDlg::AskSnapshotPath() {
  // No owner window, as the snapshot dialog always had.
  QFileDialog dialog(nullptr, Lang(textid::kSnapshot));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  const QStringList filters = {QStringLiteral("Jpeg File(*.jpg)"),
                               QStringLiteral("Png File(*.png)")};
  dialog.setNameFilters(filters);
  // The suffix is added below and the overwrite question asked there, once the final name is
  // known: a dialog that adds the suffix itself would not ask about the name it makes.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  for (;;) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    const QString path = WithSnapshotSuffix(dialog.selectedFiles().first(),
                                            dialog.selectedNameFilter() == filters[1]);
    if (!QFileInfo::exists(path)) return path;
    const std::string question = SubstitutePath(LangStd(textid::kOverwriteQuestion),
                                                QDir::toNativeSeparators(path).toStdString());
    if (MessageBox(question, LangStd(textid::kOverwriteCaption), MsgBoxButtons::OkCancel,
                   MsgBoxIcon::Warning) == MsgBoxResult::Ok)
      return path;
  }
}

void CTarvikDlg::OnSaveAs() {
  if (m_videoMountMgr.GetFileCount() == 0) return NoFilesBox(*this);
  if (IsCopyRunning()) return;  // one copy at a time; its board is showing
  OnStop();
  std::string folder;
  if (!AskCopyFolder(folder)) return m_views.ShowBackground();
  const QFileInfo info(QString::fromStdString(folder));
  CopyPlan plan;
  if (!info.exists() || !info.isDir()) {
    MessageBox(LangStd(textid::kFolderMissing), LangStd(textid::kWarning), MsgBoxButtons::Ok,
               MsgBoxIcon::Warning);
  } else if (m_videoMountMgr.PlanCopy(folder, plan) == 0) {
    NothingTickedBox(*this);
  } else {
    m_copy.Start(std::move(plan));
    return;
  }
  m_views.ShowBackground();
}

bool CTarvikDlg::IsCopyRunning() const { return m_copy.IsRunning(); }

void CTarvikDlg::OnCancelCopy() { m_copy.Cancel(); }

bool CTarvikDlg::AskCopyFolder(std::string& folder) {
  CFolderDialog dialog(Lang(textid::kSelectFolder), QString(), this);
  if (dialog.DoModal() != CFolderDialog::kOk) return false;
  folder = dialog.GetFolderPath().toStdString();
  return !folder.empty();
}

void CTarvikDlg::OnDelete() {
  if (m_videoMountMgr.GetFileCount() == 0) return NoFilesBox(*this);
  OnStop();
  m_views.ShowBackground();
  TRACE("Delete files\n");
  // The library asks, and moves the recordings to the desktop's trash.
  if (m_videoMountMgr.TrashCheckedFiles() == 0) NothingTickedBox(*this);
}

void CTarvikDlg::OnUnlock() {
  if (m_videoMountMgr.GetFileCount() == 0) return NoFilesBox(*this);
  if (m_videoMountMgr.UnlockCheckedFilesAsked() == 0) NothingTickedBox(*this);
}

void CTarvikDlg::OnSaveKml() {
  if (m_videoMountMgr.GetFileCount() == 0) return NoFilesBox(*this);
  std::string folder;
  const std::string documents =
      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  if (!CAppSetting::GetKmlFolder(documents, folder)) {
    // Nothing is written when the folder cannot be made; the user hears where it should be.
    const std::string where = folder.empty() ? documents + "/Tarvik/KML/" : folder;
    MessageBox(SubstitutePath(LangStd(textid::kKmlNotSaved), where), LangStd(textid::kSaveKml),
               MsgBoxButtons::Ok, MsgBoxIcon::Warning);
    return;
  }
  std::string path;
  if (m_videoMountMgr.SaveKml(folder, path) != 0)
    MessageBox(SubstitutePath(LangStd(textid::kKmlSaved), path), LangStd(textid::kSaveKml),
               MsgBoxButtons::Ok, MsgBoxIcon::None);
  else
    MessageBox(SubstitutePath(LangStd(textid::kKmlNotSaved), path), LangStd(textid::kSaveKml),
               MsgBoxButtons::Ok, MsgBoxIcon::Warning);
}

void CTarvikDlg::OnMapSwitch() {
  if (m_fullWindow.IsOn()) return;
  ApplyMapSwitch(!m_map.IsEnabled());
}

void CTarvikDlg::OnAutoPlayNext() {
  m_session.SetAutoPlayNext(!m_session.IsAutoPlayNext());
  ShowAutoPlayNextState();
}

// The normal picture (the green loop) stands for "on", the alternate (struck through) for "off".
// Set from the state after every click rather than flipped with it, so the two never part.
void CTarvikDlg::ShowAutoPlayNextState() {
  m_ui.btnLoop->SetImageSet(m_session.IsAutoPlayNext() ? windowimage::kNormalSet
                                                       : windowimage::kAlternateSet);
}

void CTarvikDlg::ToggleMute() {
  m_ui.btnMute->SetImageSet(m_ui.btnMute->IsAlternateShown() ? windowimage::kNormalSet
                                                             : windowimage::kAlternateSet);
  OnMute();
}

void CTarvikDlg::OnMute() { m_session.SetMute(m_ui.btnMute->IsAlternateShown()); }

void CTarvikDlg::OnClose() {
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void CTarvikDlg::OnAbout() { RunAboutBox(); }
