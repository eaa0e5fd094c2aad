// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windowplacement.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kCheckIntervalMs = 100;
constexpr int kMaxChecks = 30;  // three seconds of watching at most
constexpr int kHeldChecks = 5;  // at the wanted place this many checks in a row: done
constexpr int kMaxRetries = 3;

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

qreal Ratio(const QWidget* window) {
  const QWindow* handle = window->windowHandle();
  return handle ? handle->devicePixelRatio() : 1.0;
}

}  // namespace

CWindowPlacement::CWindowPlacement(QWidget* window) : QObject(window), m_pWindow(window) {
  m_timer.setInterval(kCheckIntervalMs);
  connect(&m_timer, &QTimer::timeout, this, &CWindowPlacement::Check);
}

std::optional<QRect> CWindowPlacement::ServerGeometry(const QWidget* window) {
  xcb_connection_t* c = Connection();
  if (!c || !window->testAttribute(Qt::WA_WState_Created)) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window->internalWinId());
  if (id == 0) return std::nullopt;
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
  if (!geometry) return std::nullopt;
  xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
      c, xcb_translate_coordinates(c, id, geometry->root, 0, 0), nullptr);
  std::optional<QRect> result;
  if (origin) {
    const qreal r = Ratio(window);
    const auto logical = [r](int v) { return static_cast<int>(std::lround(v / r)); };
    result = QRect(logical(origin->dst_x), logical(origin->dst_y), logical(geometry->width),
                   logical(geometry->height));
  }
  std::free(origin);
  std::free(geometry);
  return result;
}

bool CWindowPlacement::Request(const QRect& rect) {
  xcb_connection_t* c = Connection();
  if (!c || !m_pWindow->testAttribute(Qt::WA_WState_Created)) return false;
  const qreal r = Ratio(m_pWindow);
  const auto native = [r](int v) { return static_cast<int32_t>(std::lround(v * r)); };
  // Position and size as one request, as Qt sends it: the manager sees one configure.
  const int32_t values[] = {native(rect.x()), native(rect.y()), std::max(1, native(rect.width())),
                            std::max(1, native(rect.height()))};
  xcb_configure_window(c, static_cast<xcb_window_t>(m_pWindow->internalWinId()),
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT,
                       values);
  xcb_flush(c);
  return true;
}

void CWindowPlacement::Place(const QRect& rect) {
  m_target = rect;
  m_last.reset();
  m_nChecks = 0;
  m_nRetries = 0;
  m_pWindow->setGeometry(rect);
  // Qt sends nothing when it believes the window is there already; the server may disagree.
  const std::optional<QRect> now = ServerGeometry(m_pWindow);
  if (!now) return;  // not on X11, or not created yet: Qt's request is all there is
  if (*now != rect) Request(rect);
  m_timer.start();
}

void CWindowPlacement::Cancel() { m_timer.stop(); }

void CWindowPlacement::Check() {
  const std::optional<QRect> now = ServerGeometry(m_pWindow);
  // Full-window mode and hiding take the window over; so does the end of the watch. So does a
  // place Qt has for the window other than the wanted one: the program put it elsewhere since
  // (Qt takes a request at once), or the manager did and said so, and asking again would fight
  // either.
  if (!now || ++m_nChecks > kMaxChecks || !m_pWindow->isVisible() ||
      (m_pWindow->windowState() & (Qt::WindowFullScreen | Qt::WindowMinimized)) ||
      m_pWindow->geometry() != m_target) {
    m_timer.stop();
    return;
  }
  static_assert(kHeldChecks < kMaxChecks);
  if (*now == m_target) {
    // Held long enough: a manager that places a window of its own accord does so at once.
    if (m_last == m_target && m_nChecks >= kHeldChecks) m_timer.stop();
    m_last = now;
    return;
  }
  // Qt believes the window is there, the server has it elsewhere and it no longer moves: the
  // manager moved it without telling it. Asked again, through the server.
  if (m_last == now && m_nRetries < kMaxRetries) {
    ++m_nRetries;
    Request(m_target);
  }
  m_last = now;
}
