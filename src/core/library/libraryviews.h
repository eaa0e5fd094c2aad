// SPDX-License-Identifier: GPL-3.0-or-later
// The views of the recordings: the two list views, the main window and the scan-count display,
// which the library drives; the G-sensor chart, the map, the speed label and the compass, which
// follow playback (positionfollowers.h); and the listener the library tells about the current
// recording's telemetry. The Qt classes implement these; their users hold them by pointer,
// never own them, and cope with any of them missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/library/filenaming.h"
#include "core/recording/gpsinfo.h"
#include "core/recording/telemetryfix.h"

// What both list views share: rows are appended by the library in its own order, so row i is
// group i (group list) or recording i (file list).
class IListCtrl {
 public:
  virtual ~IListCtrl() = default;
  virtual void DeleteAllItems() = 0;
  // The current recording's row is marked with the drop-highlight state, not the selection.
  // Rows outside the list are ignored.
  virtual void SetDropHighlight(int row, bool on) = 0;
  virtual void EnsureVisible(int row) = 0;
};

// The group (trip) list with a check box per row (CTarvikGroupListCtrl).
class IGroupListCtrl : public IListCtrl {
 public:
  // Appends one row; the row image is the flags value. 1, or 0 when the row was not inserted.
  // The column texts come from GroupRowTexts (listrowtext.h).
  virtual int AddGroupItem(int group, const std::string& resolution, int64_t startTime,
                           uint64_t totalMs, uint64_t totalSize, uint8_t flags) = 0;
  // False for a row that does not exist.
  virtual bool GetCheck(int row) const = 0;
};

// The recording list (CTarvikFileListCtrl). The column texts come from FileRowTexts.
class IFileListCtrl : public IListCtrl {
 public:
  virtual int AddFileItem(int group, int indexInGroup, const std::string& folder,
                          const std::string& fileName, int64_t startTime, uint32_t durationMs,
                          uint64_t fileSize, uint8_t flags) = 0;
  // A note on a row, shown as its tooltip; a greyed row is a recording that cannot be played
  // (a damaged file). Rows outside the list are ignored; views without notes ignore them all.
  virtual void SetRowNote(int /*row*/, const std::string& /*note*/, bool /*greyed*/) {}
  // The row is a moment filmed by several cameras: its channels, the listed file's first. Given
  // after the row's note; views that mark no channels ignore it.
  virtual void SetRowChannels(int /*row*/, const std::vector<Channel>& /*channels*/) {}
};

// How much of the recording the G-sensor chart shows at a time.
enum ChartWindowMode : int {
  kChartWholeRecording = 0,  // all of it, within bounds
  kChartFixedLength = 1,     // a set number of milliseconds
  kChartByScale = 2,         // as much as fits the plot at the set pixels per millisecond
};

// The G-sensor strip chart (CGSensorCtrl).
class IGSensorCtrl {
 public:
  virtual ~IGSensorCtrl() = default;
  virtual void ClearData() = 0;
  // False, and nothing added, when count is 0.
  virtual bool AddSamples(const GSensorPoint* samples, size_t count) = 0;
  virtual void UpdateTimeBase() = 0;
  virtual void SetSampleRate(double samplesPerMs) = 0;
  // A range of 0 stands for 8 G.
  virtual void SetRange(double sensorRange, double displayRange) = 0;
  virtual void SetPixelsPerMs(double pixelsPerMs) = 0;
  virtual void SetWindowMode(int mode) = 0;  // a ChartWindowMode
  virtual void SetCurrentTime(int ms) = 0;
  virtual void SetIdle(bool idle) = 0;
  virtual void Repaint() = 0;
};

// A position on the map in decimal degrees, latitude first.
struct GeoPoint {
  double latitude = 0;
  double longitude = 0;
};

// The part of the map view (CBaseHtmlMap) the library uses: the recording's track, the part of
// it already driven and the vehicle's position, all in decimal degrees. Every call answers false
// when the map is not attached to a window; the page's own success is not reported.
class IHtmlMap {
 public:
  virtual ~IHtmlMap() = default;
  // Moves the vehicle's marker and centres the map on it; heading in degrees (not shown).
  virtual bool MovePos(double latitude, double longitude, double heading) = 0;
  // Takes the vehicle's marker off the map (nothing plays); the next MovePos shows it again.
  virtual bool ClearPos() = 0;
  // Empties the track line: a new recording's track starts.
  virtual bool ClearTrack() = 0;
  // Empties the driven line.
  virtual bool ClearDriven() = 0;
  // Appends the points to the track line, in order.
  virtual bool PlotTrack(const std::vector<GeoPoint>& points) = 0;
  // Appends the points to the driven line, in order.
  virtual bool PlotDriven(const std::vector<GeoPoint>& points) = 0;
};

// The speed label (CSpeedLabelStatic).
class ISpeedLabelStatic {
 public:
  virtual ~ISpeedLabelStatic() = default;
  virtual int SetSpeed(int kmh, bool valid) = 0;
};

// The compass (CPngCompassStatic).
class ICompassStatic {
 public:
  virtual ~ICompassStatic() = default;
  virtual int SetDirection(int degrees) = 0;
  virtual int SetImageIndex(int index) = 0;  // 0 = base image, no heading known
};

// OkOpenFolder: a result that names a folder, with a button that opens it (OpenFolder).
enum class MsgBoxButtons { Ok, OkCancel, YesNoCancel, OkOpenFolder };
enum class MsgBoxIcon { None, Warning };
enum class MsgBoxResult { Ok, Cancel, Yes, No, OpenFolder };

// The main window as the library sees it: owner of message boxes and of the copy progress bar
// (CTarvikDlg).
class IMainWnd {
 public:
  virtual ~IMainWnd() = default;
  // Modal; the texts are UTF-8 in the interface language.
  virtual MsgBoxResult MessageBox(const std::string& text, const std::string& caption,
                                  MsgBoxButtons buttons, MsgBoxIcon icon) = 0;
  // show: the progress bar at percent (0..100); !show: hidden.
  virtual void ShowProgress(int percent, bool show) = 0;
};

// What became of the current recording's telemetry, as the library tells its listener.
struct TelemetryNotice {
  enum class Kind {
    Cleared,    // the library was emptied (another card, folder or file is opened)
    Forgotten,  // the current recording is gone (deleted): nothing of it may show any more
    Loaded,     // a recording became current and its telemetry was read (or tried)
  };
  Kind kind = Kind::Cleared;
  // Loaded: the file could be opened; its telemetry was read; its G-sensor block among it.
  bool opened = false;
  bool read = false;
  bool gsensorRead = false;
  double gsensorRange = 8;       // the sensor's full scale in G (0 stands for 8)
  double chartSamplesPerMs = 0;  // the chart's sample rate
  // Filled in by the position sync for its observers: the recording's samples and the drawable
  // points of its track.
  const std::vector<GSensorPoint>* samples = nullptr;
  std::vector<GeoPoint> track;
};

class ITelemetryListener {
 public:
  virtual ~ITelemetryListener() = default;
  virtual void OnTelemetry(const TelemetryNotice& notice) = 0;
};

// Shows how many directory entries a running folder scan has examined (CVideoStatic). The
// scan runs on the user-interface thread, so the display must repaint at once.
class IScanCountDisplay {
 public:
  virtual ~IScanCountDisplay() = default;
  virtual void SetCount(int count) = 0;
};
