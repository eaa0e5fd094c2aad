// What the widget test programs share: a QApplication on a display (Xvfb in CI, the offscreen
// platform when there is none), a settings file of their own, and plain mouse events sent
// straight to a widget.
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

#include "settings/appsetting.h"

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

inline int RunAll(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
      !std::getenv("QT_QPA_PLATFORM")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  static QTemporaryDir settingsDir;
  CAppSetting::SetInstancePath(QDir(settingsDir.path()).filePath("Tarvik.ini").toStdString());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace widgettest

#define TARVIK_WIDGET_TEST_MAIN \
  int main(int argc, char** argv) { return widgettest::RunAll(argc, argv); }
