// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's track export commands: a trip of the group list, or the current
// recording, saved as a GPX or CSV file through the save dialog, with the progress board for
// long trips and a result box. The export itself is core's (library/trackexport.h).
//
// How the main window (CTarvikDlg) uses it, on the user-interface thread:
//   CTrackExportCommands m_trackExport{this, m_videoMountMgr, this};   // this: QWidget, IMainWnd
//   group list context menu, on row r:
//     CTrackExportCommands::TripMenuText(TrackFormat::Gpx)  "Export trip as GPX…" (string 220)
//       -> m_trackExport.ExportTrip(r, TrackFormat::Gpx);
//     CTrackExportCommands::TripMenuText(TrackFormat::Csv)  "Export trip as CSV…" (221)
//       -> m_trackExport.ExportTrip(r, TrackFormat::Csv);
//   next to Save KML, for the current recording:
//     RecordingMenuText(TrackFormat::Gpx) "Save GPX" (222) -> ExportCurrentRecording(Gpx);
//     RecordingMenuText(TrackFormat::Csv) "Save CSV" (223) -> ExportCurrentRecording(Csv);
//     ExportMenuTooltip() (229) describes both, for a button or a submenu.
// The texts follow the interface language: read them again after WM_LANGUAGE_CHANGED.
// IMainWnd::ShowProgress must repaint the board at once (the export runs on this thread, as
// the copy of trips does).
#pragma once

#include <QString>

#include "core/library/trackexport.h"

class QWidget;
class CVideoMountMgr;
class IMainWnd;

class CTrackExportCommands {
 public:
  // Trips of at least this many recordings show their progress on the board.
  static constexpr int kBoardMinRecordings = 10;

  // parent owns the save dialog; mainWnd shows the progress and the result boxes. The library
  // and the main window must outlive this object.
  CTrackExportCommands(QWidget* parent, CVideoMountMgr& library, IMainWnd* mainWnd);

  // Exports group number group (the group list's row). With an empty path the save dialog
  // asks for the file, offering the trip's default name in the last folder used (the KML folder
  // at first); Cancel does nothing and returns false. Otherwise path is written (tests and
  // scripted use). Shows "Track saved: %s" or "The track could not be saved: %s" and returns
  // whether the file was written.
  bool ExportTrip(int group, TrackFormat format, const QString& path = {});

  // The same for the current recording. With no recordings listed it shows "No files in list."
  // as the other commands do and returns false.
  bool ExportCurrentRecording(TrackFormat format, const QString& path = {});

  static QString TripMenuText(TrackFormat format);
  static QString RecordingMenuText(TrackFormat format);
  static QString ExportMenuTooltip();

  // The path as chosen, with the format's extension added (lower case) unless it already ends
  // in it, in either case.
  static QString WithExtension(const QString& path, TrackFormat format);

 private:
  QString AskForPath(const QString& caption, const std::string& defaultName, TrackFormat format);
  bool Export(int first, int count, TrackFormat format, const QString& path,
              const std::string& caption);

  QWidget* m_pParent;
  CVideoMountMgr& m_library;
  IMainWnd* m_pMainWnd;
  QString m_strLastFolder;  // where the last export went, for the next dialog
};
