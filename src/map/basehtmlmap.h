// SPDX-License-Identifier: GPL-3.0-or-later
// The map view as the rest of the program sees it: a web page that shows the track, the part
// already driven and the vehicle's position, driven by short script statements. The typed calls
// (MovePos, PlotTrack, ShowTrip...) come from CStatementMap (mapstatements.h), which turns them
// into statements; each, and RunScript beneath them, answers false when not attached, and the
// statements run in the order of the calls.
//
// Map kinds: 0 the Google page, 1 the China page, 2 the OpenStreetMap page. Page positions are
// decimal degrees, latitude first.
//
// Calling order: construct, Create once with the host widget, SetMapType with the stored kind,
// then any of the others; SetMapType again whenever the kind changes or a reload is wanted (the
// page starts empty each time, the owner sends the track again).
#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <string>

#include "map/mapstatements.h"

class CBaseHtmlMap : public CStatementMap {
 public:
  static constexpr int kGoogleMap = 0;
  static constexpr int kChinaMap = 1;
  static constexpr int kOsmMap = 2;

  ~CBaseHtmlMap() override = default;

  // Attaches the map to the host widget and starts the browser in it. True at once when already
  // attached; false when host is null.
  virtual bool Create(QWidget* host) = 0;
  // True once Create has attached a host (and while that host lives).
  virtual bool IsValid() const = 0;
  virtual bool IsCreated() const = 0;
  // The host's rectangle in screen coordinates; rect untouched when not attached.
  virtual void GetWindowRect(QRect& rect) const = 0;
  // Moves the host (parent coordinates) and makes the browser fill it.
  virtual void MoveWindow(int x, int y, int width, int height, bool repaint = true) = 0;
  virtual void MoveWindow(const QRect& rect, bool repaint = true) = 0;
  // Enables or disables the host: nonzero when it was disabled before, 0 when not attached.
  virtual int EnableWindow(bool enable) = 0;
  // showCommand 0 hides the host, anything else shows it: nonzero when it was visible before,
  // 0 when not attached.
  virtual int ShowWindow(int showCommand) = 0;
  // Stores the kind and loads its page. False when not attached or for a kind outside 0..2.
  virtual bool SetMapType(int kind) = 0;
  // Reads the proxy settings and applies them to the map's network access. False when not
  // attached or when the settings do not name a usable proxy (nothing changes then).
  virtual bool ApplyProxy() = 0;

  // Has the Google page load its script from url in the given language (FormatLoadGoogleMaps).
  // False, and nothing sent, when not attached or when url is not an http(s) address.
  bool LoadGoogleMaps(const std::string& url, const std::string& language);

  int GetMapType() const { return m_iMapType; }

 protected:
  int m_iMapType = 0;
  QPointer<QWidget> m_pHostWnd;
};
