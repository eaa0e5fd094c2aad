// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/trackexportcommands.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/appstrings.h"
#include "core/library/libraryviews.h"
#include "core/library/videomountmgr.h"
#include "stringids.h"

namespace {

// The dialog's filter: the translated kind of file and patterns in both cases, since the
// player names its files in upper case and users type lower case.
QString Filter(TrackFormat format) {
  switch (format) {
    case TrackFormat::Gpx:
      return Lang(textid::kGpxFiles) + " (*.gpx *.GPX)";
    case TrackFormat::Csv:
      return Lang(textid::kCsvFiles) + " (*.csv *.CSV)";
    case TrackFormat::Kml:
      break;
  }
  return "KML (*.kml *.KML)";
}

}  // namespace

CTrackExportCommands::CTrackExportCommands(QWidget* parent, CVideoMountMgr& library,
                                           IMainWnd* mainWnd)
    : m_pParent(parent), m_library(library), m_pMainWnd(mainWnd) {}

QString CTrackExportCommands::TripMenuText(TrackFormat format) {
  return Lang(format == TrackFormat::Csv ? textid::kExportTripCsv : textid::kExportTripGpx);
}

QString CTrackExportCommands::RecordingMenuText(TrackFormat format) {
  return Lang(format == TrackFormat::Csv ? textid::kSaveCsv : textid::kSaveGpx);
}

QString CTrackExportCommands::ExportMenuTooltip() { return Lang(textid::kTipTrackExport); }

QString CTrackExportCommands::WithExtension(const QString& path, TrackFormat format) {
  // An extension of another kind is kept and the right one goes behind it: if the format's is
  // ".GPX", "a.gpx" stays as it is and "a.csv" becomes "a.csv.gpx".
  const QString extension = QString::fromLatin1(TrackFormatExtension(format));
  return path.endsWith(extension, Qt::CaseInsensitive) ? path : path + extension.toLower();
}

QString CTrackExportCommands::AskForPath(const QString& caption, const std::string& defaultName,
                                         TrackFormat format) {
  if (m_strLastFolder.isEmpty()) {
    const std::string documents =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    std::string folder;
    m_strLastFolder = CAppSetting::GetKmlFolder(documents, folder)
                          ? QString::fromStdString(folder)
                          : QString::fromStdString(documents);
  }
  const QString suggested = QDir(m_strLastFolder).filePath(QString::fromStdString(defaultName));
  // The dialog asks before replacing an existing file.
  QString path = QFileDialog::getSaveFileName(m_pParent, caption, suggested, Filter(format));
  if (path.isEmpty()) return {};
  path = WithExtension(path, format);
  // Set as soon as a path is chosen, so a failed export still moves the next dialog here, while
  // Cancel has returned above and keeps the old folder.
  m_strLastFolder = QFileInfo(path).absolutePath();
  return path;
}

bool CTrackExportCommands::ExportTrip(int group, TrackFormat format, const QString& path) {
  const auto& groups = m_library.GetGroups();
  if (group < 0 || group >= static_cast<int>(groups.size())) {
    if (m_pMainWnd)
      m_pMainWnd->MessageBox(LangStd(textid::kNoFiles), LangStd(textid::kTitle),
                             MsgBoxButtons::Ok, MsgBoxIcon::None);
    return false;
  }
  const std::string caption = LangStd(textid::kExportTrip);
  QString target = path;
  if (target.isEmpty())
    target = AskForPath(QString::fromStdString(caption),
                        TripExportFileName(m_library, group, format), format);
  if (target.isEmpty()) return false;
  return Export(groups[group].iFirstFile, groups[group].nFiles, format, target, caption);
}

bool CTrackExportCommands::ExportCurrentRecording(TrackFormat format, const QString& path) {
  const int current = m_library.GetCurrentFile();
  if (current < 0) {
    if (m_pMainWnd)
      m_pMainWnd->MessageBox(LangStd(textid::kNoFiles), LangStd(textid::kTitle),
                             MsgBoxButtons::Ok, MsgBoxIcon::None);
    return false;
  }
  const std::string caption =
      LangStd(format == TrackFormat::Csv ? textid::kSaveCsv : textid::kSaveGpx);
  QString target = path;
  if (target.isEmpty())
    target = AskForPath(QString::fromStdString(caption),
                        RecordingExportFileName(m_library, current, format), format);
  if (target.isEmpty()) return false;
  return Export(current, 1, format, target, caption);
}

bool CTrackExportCommands::Export(int first, int count, TrackFormat format, const QString& path,
                                  const std::string& caption) {
  const bool board = m_pMainWnd && count >= kBoardMinRecordings;
  TrackExportProgress progress;
  int shown = -1;  // outlives the callback, which runs during ExportRecordings below
  if (board) {
    progress = [this, &shown](int done, int total) {
      const int percent = total > 0 ? done * 100 / total : 100;
      if (percent == shown) return;
      shown = percent;
      m_pMainWnd->ShowProgress(percent, true);
    };
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::string target = QFileInfo(path).absoluteFilePath().toStdString();
  const TrackExportResult result =
      ExportRecordings(m_library, first, count, format, target, progress);
  QApplication::restoreOverrideCursor();
  if (board) m_pMainWnd->ShowProgress(0, false);
  if (m_pMainWnd) {
    if (result.ok)
      m_pMainWnd->MessageBox(SubstitutePath(LangStd(textid::kTrackSaved), target), caption,
                             MsgBoxButtons::Ok, MsgBoxIcon::None);
    else
      m_pMainWnd->MessageBox(SubstitutePath(LangStd(textid::kTrackNotSaved), target), caption,
                             MsgBoxButtons::Ok, MsgBoxIcon::Warning);
  }
  return result.ok;
}
