// SPDX-License-Identifier: GPL-3.0-or-later
// The S, M and L buttons and maximise under a real window manager (openbox), pressed with real X
// input (xdotool): the window lands where the button puts it every time, as the X server has
// it, also when the manager has moved the window's frame without telling the window (which
// left Qt believing the window was where the S button puts it, so the button did nothing).
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

#include "app/windowplacement.h"
#include "windowtestutil.h"
#include "xdisplay.h"

using namespace windowtest;

namespace {

QString Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted(10000)) return {};
  WaitFor([&] { return p.state() == QProcess::NotRunning; });
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

int Field(const QString& text, const char* name) {
  const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)));
  const QRegularExpressionMatch m = re.match(text);
  return m.hasMatch() ? m.captured(1).toInt() : INT_MIN;
}

// Where the X server has a window: its top-left corner on the root window and its size.
QRect ServerRect(WId id) {
  const QString info = Run(QStringLiteral("xwininfo"), {"-id", QString::number(id)});
  return QRect(Field(info, "Absolute upper-left X"), Field(info, "Absolute upper-left Y"),
               Field(info, "Width"), Field(info, "Height"));
}

// The window the manager framed the window in.
QString FrameOf(WId id) {
  const QString tree = Run(QStringLiteral("xwininfo"), {"-id", QString::number(id), "-tree"});
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("Parent window id: (0x[0-9a-f]+)")).match(tree);
  return m.hasMatch() ? m.captured(1) : QString();
}

bool XdoTool(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForStarted(10000)) return false;
  if (!WaitFor([&] { return p.state() == QProcess::NotRunning; })) return false;
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

std::string Text(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
         "x" + std::to_string(r.height());
}

// Drops the configure events of one window before Qt sees them.
class DeafToConfigure : public QAbstractNativeEventFilter {
 public:
  explicit DeafToConfigure(WId id) : m_id(static_cast<xcb_window_t>(id)) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY) return false;
    return reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window == m_id;
  }

 private:
  xcb_window_t m_id;
};

class WindowSizes : public WindowManagerSuite {
 protected:
  void SetUp() override {
    w = MakeWindow();
    monitor = w->screen()->geometry();
  }

  QRect Server() const { return ServerRect(w->winId()); }

  // Clicks a control where the server shows it: Qt's own idea of the window's place is what
  // may be wrong here.
  void Click(int id) {
    const QRect control = w->GetControl(id)->geometry();
    const QPoint at = Server().topLeft() + control.center();
    ASSERT_TRUE(
        XdoTool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"}));
  }

  // The window's place as the server has it becomes wanted and stays so; Qt agrees.
  void ExpectAt(const QRect& wanted) {
    EXPECT_TRUE(WaitFor([&] { return Server() == wanted; }, 10000))
        << "wanted " << Text(wanted) << ", the server has " << Text(Server());
    // Still there a moment later: the manager's answer to the request has come in by then
    // (the window's own geometry event follows it).
    ASSERT_TRUE(DeliverPosted());
    EXPECT_TRUE(WaitFor([&] { return w->geometry() == wanted; }, 10000))
        << "Qt has " << Text(w->geometry());
    EXPECT_EQ(Server(), wanted);
  }

  // Moves the manager's frame straight through the server to the top-left corner, as a
  // manager moves a window on its own, while the window hears nothing of it (its configure
  // events are dropped before Qt sees them): Qt's idea of the window's place goes stale, as it
  // does when the manager does not tell the window. Whether openbox tells is a race of its own,
  // which the dropping takes out of the test.
  void MoveFrameBehindQtsBack() {
    for (auto* placement : w->findChildren<CWindowPlacement*>())
      ASSERT_TRUE(WaitFor([&] { return !placement->Watching(); }));  // it would take it back
    const QRect before = w->geometry();
    const QString frame = FrameOf(w->winId());
    ASSERT_FALSE(frame.isEmpty()) << "the manager has not framed the window";
    DeafToConfigure deaf(w->winId());
    qApp->installNativeEventFilter(&deaf);
    ASSERT_TRUE(XdoTool({"windowmove", "--sync", frame, "0", "0"}));
    ASSERT_TRUE(WaitFor([&] { return Server().topLeft() == QPoint(0, 0); }));
    // Every event the move caused reaches the application (and the filter) by now: the
    // server's reply to a request sent after them comes after them.
    ASSERT_TRUE(CWindowPlacement::ServerGeometry(w.get()).has_value());
    ASSERT_TRUE(DeliverPosted());
    qApp->removeNativeEventFilter(&deaf);
    ASSERT_EQ(w->geometry(), before) << "the fixture did not leave Qt behind";
  }

  std::unique_ptr<TestDlg> w;
  QRect monitor;
};


TEST_F(WindowSizes, ButtonsPlaceTheWindowEveryTime) {
  struct Press {
    int id;
    WindowSizeKind kind;
  };
  const Press S{IDC_SMALL, WindowSizeKind::Small}, M{IDC_MEDIUM, WindowSizeKind::Medium},
      L{IDC_LARGE, WindowSizeKind::Large};
  for (int round = 0; round < 3; ++round) {
    for (const Press& p : {L, S, M, S, L, M, L, S}) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", button " << p.id);
      Click(p.id);
      ExpectAt(WindowSizeRect(p.kind, monitor));
      if (HasFailure()) return;
    }
  }
}

TEST_F(WindowSizes, SmallAfterTheManagerMovedTheFrame) {
  const QRect small = WindowSizeRect(WindowSizeKind::Small, monitor);
  Click(IDC_SMALL);
  ExpectAt(small);
  MoveFrameBehindQtsBack();
  if (HasFatalFailure()) return;
  Click(IDC_SMALL);
  ExpectAt(small);
}

// The gaps dragged in a large window come back at the next start, at every size in the same
// proportions.
TEST_F(WindowSizes, DraggedPaneSizesComeBackAtTheNextStart) {
  Click(IDC_LARGE);
  ExpectAt(monitor);
  const auto drag = [&](const QRect& gap, const QPoint& by) {
    const QPoint from = Server().topLeft() + gap.center();
    ASSERT_TRUE(XdoTool(
        {"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"}));
    for (int step = 1; step <= 4; ++step) {
      const QPoint at = from + by * step / 4;
      ASSERT_TRUE(XdoTool({"mousemove", QString::number(at.x()), QString::number(at.y())}));
      ASSERT_TRUE(WaitFor([&] { return QCursor::pos() == at; }));
    }
    ASSERT_TRUE(XdoTool({"mouseup", "1"}));
    ASSERT_TRUE(WaitFor([&] { return QGuiApplication::mouseButtons() == Qt::NoButton; }));
  };
  // The gap follows the pointer: where it is released, the gap (or the map's lower edge) is.
  const WindowLayout before = CTarvikDlgTestAccess::GetLayout(*w);
  const QRect mapGap(before.map.x(), before.map.y() + before.map.height(), before.map.width(), 5);
  drag(before.listSplit, QPoint(0, -90));
  drag(before.columnSplit, QPoint(-150, 0));
  drag(mapGap, QPoint(0, 70));
  if (HasFatalFailure()) return;
  const WindowLayout dragged = CTarvikDlgTestAccess::GetLayout(*w);
  EXPECT_EQ(dragged.listSplit.y(), before.listSplit.center().y() - 90);
  EXPECT_EQ(dragged.columnSplit.x(), before.columnSplit.center().x() - 150);
  EXPECT_EQ(dragged.map.y() + dragged.map.height(), mapGap.center().y() + 70);

  w.reset();
  w = MakeWindow();
  Click(IDC_LARGE);
  ExpectAt(monitor);
  const WindowLayout again = CTarvikDlgTestAccess::GetLayout(*w);
  EXPECT_EQ(again.groupList.height(), dragged.groupList.height());
  EXPECT_EQ(again.map.size(), dragged.map.size());
  Click(IDC_SMALL);
  ExpectAt(WindowSizeRect(WindowSizeKind::Small, monitor));
  const double sx = 800.0 / monitor.width(), sy = 448.0 / (monitor.height() - 112);
  EXPECT_NEAR(CTarvikDlgTestAccess::GetLayout(*w).map.width(), dragged.map.width() * sx, 1);
  EXPECT_NEAR(CTarvikDlgTestAccess::GetLayout(*w).map.height(), dragged.map.height() * sy, 1);
  EXPECT_NEAR(CTarvikDlgTestAccess::GetLayout(*w).groupList.height() - 5,
              (dragged.groupList.height() - 5) * sy, 1);
}

}  // namespace
