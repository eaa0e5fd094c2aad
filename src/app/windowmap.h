// SPDX-License-Identifier: GPL-3.0-or-later
// CWindowMap: the main window's map pane. It owns the map view (the embedded browser), knows
// whether the map is switched on and which kind of map it shows, and loads the page of that
// kind; the online kind's page is loaded a moment after it is chosen, so that choosing kinds in
// quick succession loads only the last one.
#pragma once

#include <QObject>
#include <QRect>
#include <QTimer>
#include <functional>
#include <memory>

class CBaseHtmlMap;
class CMapTrip;
class QWidget;

class CWindowMap : public QObject {
 public:
  // The delay before the online kind's page is loaded.
  static constexpr int kPageDelayMs = 1000;

  // The kind chosen in the settings.
  CWindowMap();
  ~CWindowMap() override;

  // Switched on or off as the settings say.
  void ReadEnabled();
  // Makes the view inside host and loads the kind's page.
  void Create(QWidget& host);
  // The trip and the view go (before the web profile the program destroys after the window).
  void Destroy();

  CBaseHtmlMap* View() const { return m_pView.get(); }
  // The whole trip on the view (maptrip.h), made by the window once the view exists; null
  // before, and without a page view.
  CMapTrip* Trip() const { return m_pTrip.get(); }
  void SetTrip(std::unique_ptr<CMapTrip> trip);
  bool IsEnabled() const { return m_bEnabled; }
  int Kind() const { return m_iKind; }
  bool IsPageTimerActive() const { return m_timerPage.isActive(); }

  // Switches the map on or off: relayout places the panes for it, then the view is shown or
  // hidden and the choice kept in the settings.
  void SetEnabled(bool enable, const std::function<void()>& relayout);
  // Loads the page of kind (also the same kind again); applyProxy: the proxy settings changed.
  void SetKind(int kind, bool applyProxy = false);
  void ReloadPage() { SetKind(m_iKind); }
  // The view at rect of the window; a 1-pixel view keeps the page running while hidden.
  void Place(const QRect& rect);
  // The embedded browser repaints at its new size once it is shown again.
  void Restart();

 private:
  void OnPageTimer();

  std::unique_ptr<CBaseHtmlMap> m_pView;
  std::unique_ptr<CMapTrip> m_pTrip;
  bool m_bEnabled = true;
  int m_iKind = 0;
  QTimer m_timerPage;
};
