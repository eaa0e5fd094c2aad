// SPDX-License-Identifier: GPL-3.0-or-later
// The window's mouse and key gestures as a user makes them: real X input (xdotool, through the
// XTest extension) under a real window manager (openbox), on the real window playing the demo
// card. Events sent straight to widgets would skip the window manager, which is where a press
// that starts a window move swallows the double-click that should follow it.
#include <QProcess>
#include <QScreen>

#include "windowtestutil.h"
#include "xdisplay.h"

using namespace windowtest;

namespace {

// What the test program has seen of the pointer: the last button state and position Qt
// delivered, so a step can wait until its input has been handled.
class PointerWatch : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        ++presses;
        break;
      case QEvent::MouseButtonRelease:
        ++releases;
        break;
      case QEvent::MouseMove:
        ++moves;
        break;
      default:
        break;
    }
    return false;
  }
  int presses = 0;
  int releases = 0;
  int moves = 0;
};

// Runs xdotool with the event loop turning, so the window handles the input as it comes.
bool XdoTool(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForStarted(10000)) return false;
  if (!WaitFor([&] { return p.state() == QProcess::NotRunning; })) return false;
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QStringList At(const QPoint& global) {
  return {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())};
}

enum class Mode { Normal, Maximized, FullWindow };

Mode ModeOf(const CTarvikDlg& w) {
  if (CTarvikDlgTestAccess::IsFullWindow(w)) return Mode::FullWindow;
  return CTarvikDlgTestAccess::IsMaximized(w) ? Mode::Maximized : Mode::Normal;
}

const char* Name(Mode m) {
  return m == Mode::Normal ? "normal" : m == Mode::Maximized ? "maximised" : "full-window";
}

enum class Gesture {
  DoubleClickPicture,
  DoubleClickBackground,
  DragPicture,
  DragTitle,
  F11,
  Escape
};

class Gestures : public WindowManagerSuite {
 protected:
  void SetUp() override {
    w = MakeWindow();
    qApp->installEventFilter(&pointer);
    w->OpenPath(QString::fromStdString(DemoCard()));
    ASSERT_TRUE(WaitPlaying(*w));
  }
  void TearDown() override { qApp->removeEventFilter(&pointer); }

  void Place(const QRect& r) {
    w->setGeometry(r);
    ASSERT_TRUE(WaitFor([&] { return w->geometry() == r; }))
        << w->geometry().x() << "," << w->geometry().y() << " " << w->width() << "x" << w->height();
  }

  // A point of the picture, and one of the title band that no control covers.
  QPoint Picture() const {
    QWidget* video = w->GetControl(IDC_VIDEO);
    return video->mapToGlobal(video->rect().center());
  }
  QPoint TitleBand() const { return w->mapToGlobal(QPoint(w->width() / 2, 40)); }

  void DoubleClick(const QPoint& global) {
    const int releases = pointer.releases;
    ASSERT_TRUE(XdoTool(At(global) + QStringList{"click", "--repeat", "2", "--delay", "80", "1"}));
    ASSERT_TRUE(WaitFor([&] { return pointer.releases >= releases + 2; }));
  }

  // Press, move in steps by delta, release; each step handled before the next.
  void Drag(const QPoint& from, const QPoint& delta) {
    const int presses = pointer.presses;
    ASSERT_TRUE(XdoTool(At(from) + QStringList{"mousedown", "1"}));
    ASSERT_TRUE(WaitFor([&] { return pointer.presses > presses; }));
    for (int step = 1; step <= 4; ++step) {
      const QPoint to = from + delta * step / 4;
      const int moves = pointer.moves;
      ASSERT_TRUE(XdoTool(At(to)));
      // The first step, past the drag distance, is where the window decides; once the window
      // manager moves the window it holds the pointer, and the later steps go to it alone.
      if (step == 1)
        ASSERT_TRUE(WaitFor([&] { return pointer.moves > moves; }));
      else
        ASSERT_TRUE(WaitFor([&] { return QCursor::pos() == to; }));
    }
    ASSERT_TRUE(XdoTool({"mouseup", "1"}));
    ASSERT_TRUE(WaitFor([&] { return QGuiApplication::mouseButtons() == Qt::NoButton; }));
  }

  void Key(const char* key) {
    Activate(w.get());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(XdoTool({"key", QString::fromLatin1(key)}));
  }

  void Make(Gesture g) {
    switch (g) {
      case Gesture::DoubleClickPicture:
        return DoubleClick(Picture());
      case Gesture::DoubleClickBackground:
        return DoubleClick(TitleBand());
      case Gesture::DragPicture:
        return Drag(Picture(), QPoint(160, 100));
      case Gesture::DragTitle:
        return Drag(TitleBand(), QPoint(160, 100));
      case Gesture::F11:
        return Key("F11");
      case Gesture::Escape:
        return Key("Escape");
    }
  }

  std::unique_ptr<TestDlg> w;
  PointerWatch pointer;
};


struct Step {
  Gesture gesture;
  Mode mode;
  // The expected rectangle: the screen's, the start rectangle, or the start rectangle moved.
  enum { Screen, Start, Moved } where;
};

struct GestureCase {
  const char* name;
  bool startFillsScreen;
  std::vector<Step> steps;
};

TEST_F(Gestures, ModesAndGeometry) {
  const GestureCase cases[] = {
      {"double-click on the picture enters and leaves full-window mode",
       false,
       {{Gesture::DoubleClickPicture, Mode::FullWindow, Step::Screen},
        {Gesture::DoubleClickPicture, Mode::Normal, Step::Start}}},
      {"double-click on the background maximises and restores",
       false,
       {{Gesture::DoubleClickBackground, Mode::Maximized, Step::Screen},
        {Gesture::DoubleClickBackground, Mode::Normal, Step::Start}}},
      {"a drag on the picture leaves the window where it is",
       false,
       {{Gesture::DragPicture, Mode::Normal, Step::Start}}},
      {"a drag on the title band moves the window",
       false,
       {{Gesture::DragTitle, Mode::Normal, Step::Moved}}},
      {"F11 enters full-window mode, Escape leaves it",
       false,
       {{Gesture::F11, Mode::FullWindow, Step::Screen},
        {Gesture::Escape, Mode::Normal, Step::Start}}},
      {"a maximised window comes back maximised from full-window mode",
       false,
       {{Gesture::DoubleClickBackground, Mode::Maximized, Step::Screen},
        {Gesture::DoubleClickPicture, Mode::FullWindow, Step::Screen},
        {Gesture::DoubleClickPicture, Mode::Maximized, Step::Screen},
        {Gesture::DoubleClickBackground, Mode::Normal, Step::Start}}},
      {"a window as large as its monitor comes back at exactly that size",
       true,
       {{Gesture::F11, Mode::FullWindow, Step::Screen},
        {Gesture::Escape, Mode::Normal, Step::Start},
        {Gesture::DoubleClickPicture, Mode::FullWindow, Step::Screen},
        {Gesture::DoubleClickPicture, Mode::Normal, Step::Start}}},
  };
  const QRect screen = w->screen()->geometry();
  const QPoint moved(160, 100);
  for (const GestureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect start = c.startFillsScreen ? screen : QRect(200, 150, 1000, 700);
    Place(start);
    if (HasFatalFailure()) return;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      SCOPED_TRACE(testing::Message() << "step " << i + 1);
      Make(s.gesture);
      if (HasFatalFailure()) return;
      EXPECT_TRUE(WaitFor([&] { return ModeOf(*w) == s.mode; }, 5000))
          << "mode " << Name(ModeOf(*w)) << ", expected " << Name(s.mode);
      if (s.where == Step::Moved) {
        // The window manager takes the move over where the pointer passed the drag distance;
        // the window follows from there, so it lags by at most that step.
        EXPECT_TRUE(WaitFor(
            [&] {
              const QPoint d = w->pos() - start.topLeft();
              return w->size() == start.size() && d.x() > moved.x() / 2 && d.x() <= moved.x() &&
                     d.y() > moved.y() / 2 && d.y() <= moved.y();
            },
            5000))
            << w->x() << "," << w->y() << " " << w->width() << "x" << w->height();
      } else {
        const QRect expected = s.where == Step::Screen ? screen : start;
        EXPECT_TRUE(WaitFor([&] { return w->geometry() == expected; }, 5000))
            << w->x() << "," << w->y() << " " << w->width() << "x" << w->height();
      }
    }
    // Back to normal mode for the next case.
    if (CTarvikDlgTestAccess::IsFullWindow(*w)) Send(w.get(), WM_TOGGLE_FULL_WINDOW);
    if (CTarvikDlgTestAccess::IsMaximized(*w)) w->ToggleMaximize();
  }
}

}  // namespace
