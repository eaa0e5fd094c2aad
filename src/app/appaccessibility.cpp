// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/appaccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace {

// The application's node: as Qt's own, but listing only top-level windows whose accessible
// root is a widget. Qt lists every top-level QWindow; the map view's web engine renders through
// an off-screen window that then appeared as a second, empty frame called "Offscreen".
class CAppAccessible : public QAccessibleInterface {
 public:
  bool isValid() const override { return true; }
  QObject* object() const override { return qApp; }
  QWindow* window() const override { return nullptr; }
  QAccessibleInterface* parent() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QRect rect() const override { return QRect(); }
  QAccessible::Role role() const override { return QAccessible::Application; }
  QAccessible::State state() const override { return QAccessible::State(); }
  void setText(QAccessible::Text, const QString&) override {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return QGuiApplication::applicationName();
    if (t == QAccessible::Description) return QGuiApplication::applicationFilePath();
    return QString();
  }

  int childCount() const override { return static_cast<int>(Windows().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QAccessibleInterface*> windows = Windows();
    return index >= 0 && index < windows.size() ? windows[index] : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return static_cast<int>(Windows().indexOf(const_cast<QAccessibleInterface*>(child)));
  }
  QAccessibleInterface* focusChild() const override {
    QWindow* focus = QGuiApplication::focusWindow();
    QAccessibleInterface* root = focus ? focus->accessibleRoot() : nullptr;
    return root && IsUsersWindow(root) ? root : nullptr;
  }

 private:
  static bool IsUsersWindow(QAccessibleInterface* root) {
    return root->object() != nullptr && root->object()->isWidgetType();
  }
  static QList<QAccessibleInterface*> Windows() {
    QList<QAccessibleInterface*> windows;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
      if (window->type() == Qt::Popup || window->type() == Qt::Desktop) continue;
      if (QAccessibleInterface* root = window->accessibleRoot(); root && IsUsersWindow(root))
        windows.append(root);
    }
    return windows;
  }
};

QAccessibleInterface* AppAccessibilityFactory(const QString& className, QObject* object) {
  if (object == qApp && className == QLatin1String("QApplication")) return new CAppAccessible;
  // A frameless top-level QWidget would be a plain "filler"; the player's window is a frame.
  if (className == QLatin1String("CTarvikDlg")) {
    if (auto* window = qobject_cast<QWidget*>(object))
      return new QAccessibleWidget(window, QAccessible::Window);
  }
  return nullptr;
}

}  // namespace

void InstallAppAccessibility() { QAccessible::installFactory(&AppAccessibilityFactory); }
