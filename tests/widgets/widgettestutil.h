// SPDX-License-Identifier: GPL-3.0-or-later
// What the widget test programs share: plain mouse events sent straight to a widget, pictures
// of it, the interface language. Their main() is the shared one (guitestmain.h): a QApplication
// on a display (Xvfb in CI, the offscreen platform when there is none) and a settings file of
// their own.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdlib>
#include <memory>

#include "core/settings/appsetting.h"

namespace widgettest {

inline void Mouse(QWidget* w, QEvent::Type type, QPoint pos,
                  Qt::MouseButton button = Qt::LeftButton,
                  Qt::MouseButtons buttons = Qt::NoButton) {
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) buttons |= button;
  if (type == QEvent::MouseMove) button = Qt::NoButton;
  QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(w, &event);
}
inline void Press(QWidget* w, QPoint p) { Mouse(w, QEvent::MouseButtonPress, p); }
inline void Move(QWidget* w, QPoint p) {
  Mouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
}
inline void Release(QWidget* w, QPoint p) { Mouse(w, QEvent::MouseButtonRelease, p); }
inline void DoubleClick(QWidget* w, QPoint p) { Mouse(w, QEvent::MouseButtonDblClick, p); }
inline void Click(QWidget* w, QPoint p) {
  Press(w, p);
  Release(w, p);
}

// The widget as it paints itself, at scale 1.
inline QImage Grab(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Interface language by table index (0 English, 7 German).
inline void SetLanguage(int index) { CAppSetting::GetInstance().SaveLanguage(index); }

}  // namespace widgettest
