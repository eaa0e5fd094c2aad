// SPDX-License-Identifier: GPL-3.0-or-later
// Where every control of the main window goes for a client size and the three pane sizes the
// user dragged, where the picture goes inside the video area, the S/M/L window sizes and the
// window shape. Pure functions, so the layout can be checked without a window.
#pragma once

#include <QRect>
#include <QRegion>

// The edge the video host keeps inside its area outside full-window mode (the platform's
// sunken-edge width, 2 pixels on both axes).
inline constexpr int kVideoEdge = 2;
// The three wanted pane sizes of the first start (the user's drags are kept in the settings),
// and the chart's height, all as the smallest window has them.
inline constexpr int kDefaultMapWidth = 240;
inline constexpr int kDefaultMapHeight = 240;
inline constexpr int kDefaultGroupListHeight = 120;
inline constexpr int kDefaultChartHeight = 100;
// The grip never makes the window smaller than this.
inline constexpr int kMinWindowWidth = 800;
inline constexpr int kMinWindowHeight = 560;
// The trip timeline's row under the seek slider.
inline constexpr int kTripTimelineHeight = 14;

// How much larger than the smallest window the panes are drawn: the right-hand column grows
// with the width, the map, the chart and the group list with the height the panes share. Never
// below 1, so a window smaller than the smallest one is laid out as that one.
struct PaneScale {
  double x = 1;
  double y = 1;
};
PaneScale PaneScaleFor(int width, int height);

// A rectangle from its four edges (right and bottom exclusive), as the layout rules give them.
inline QRect Ltrb(int left, int top, int right, int bottom) {
  return QRect(left, top, right - left, bottom - top);
}

struct LayoutInput {
  int width = 0;  // client size
  int height = 0;
  // Wanted sizes as in the smallest window: scaled by PaneScaleFor, then clamped, never
  // rewritten.
  double mapWidth = kDefaultMapWidth;
  double mapHeight = kDefaultMapHeight;
  double groupListHeight = kDefaultGroupListHeight;
  bool mapEnabled = true;
  bool gsensorEnabled = true;
  int chartHeight = 0;     // the chart's height in the smallest window, scaled like the others
  int currentMapLeft = 0;  // kept as the column's left edge when the column cannot fit
  QRect previousMapSplit;  // kept while the map is off
};

struct WindowLayout {
  // Top band.
  QRect close, maximize, minimize, about, large, medium, small;
  // Panes.
  QRect map, fileList, video, seekSlider, tripTimeline, chart, groupList, statusBoard;
  // The three gaps a drag can start on.
  QRect mapSplit, listSplit, columnSplit;
  // Lower rows.
  QRect open, snapshot, saveAs, del, config;
  QRect slower, stop, play, faster, mute, volume;
  QRect autoPlayNext, kml, mapSwitch, gsensorSwitch, unlock;
};

WindowLayout ComputeWindowLayout(const LayoutInput& in);

// The picture of width x height placed in area with its aspect ratio kept and centred on the
// axis that has room to spare. A size of 0 leaves the area as it is.
QRect FitVideoRect(const QRect& area, int width, int height);

enum class WindowSizeKind { Small, Medium, Large };
// The window rectangle of a size command on the monitor rectangle monitor.
QRect WindowSizeRect(WindowSizeKind kind, const QRect& monitor);

// The window's outline: rounded corners of 10 x 10 with the top-left corner cut to a quarter
// circle of radius 30; a plain rectangle in full-window mode.
QRegion WindowShape(int width, int height, bool fullWindow);
