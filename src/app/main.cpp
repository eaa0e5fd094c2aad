// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik: the player's window. `tarvik [PATH]` opens a memory card, a folder or one recording
// at start, as the open dialog's folder or file choice would.
#include <malloc.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/appaccessibility.h"
#include "app/applicationlook.h"
#include "app/appsettingspath.h"
#include "app/graphicscache.h"
#include "app/qttranslations.h"
#include "app/shutdownguard.h"
#include "app/tarvikdlg.h"
#include "core/settings/appsetting.h"
#include "core/trace.h"
#include "map/mapenvironment.h"
#include "widgets/imageresource.h"

namespace {

Q_LOGGING_CATEGORY(lcTrace, "tarvik.trace", QtWarningMsg)

void QtTraceSink(const char* file, int line, const std::string& text) {
  std::string line_text = text;
  while (!line_text.empty() && line_text.back() == '\n') line_text.pop_back();
  QMessageLogger(file, line, nullptr, lcTrace().categoryName())
      .debug(lcTrace, "%s", line_text.c_str());
}

// SIGTERM and SIGINT (a session ending, Ctrl+C in a terminal) close the window as its close
// button does, so that playback stops and the placement is saved. The handler only writes a
// byte; the window is closed on the user-interface thread.
int g_signalPipe[2] = {-1, -1};

void OnTerminateSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

void CloseOnTerminateSignals(QWidget* window) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, window);
  QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
    char byte;
    [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &byte, 1);
    window->close();
  });
  struct sigaction action = {};
  action.sa_handler = &OnTerminateSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

// The first argument that is not an option of Qt or of the web engine.
QString PathArgument(const QStringList& arguments) {
  for (int i = 1; i < arguments.size(); ++i)
    if (!arguments[i].startsWith(QLatin1Char('-'))) return arguments[i];
  return QString();
}

// The display variable the chosen platform plug-in needs and the environment lacks, or null.
// A platform chosen on the command line or in QT_QPA_PLATFORM is honoured (offscreen, vnc, …
// need no display); the default is X11, which XWayland provides on a Wayland session.
const char* MissingDisplay(int argc, char** argv) {
  std::string platform = qEnvironmentVariable("QT_QPA_PLATFORM").toStdString();
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "-platform" || std::string_view(argv[i]) == "--platform")
      platform = argv[i + 1];
  }
  if (platform.empty()) platform = "xcb";
  const std::string name = platform.substr(0, platform.find(':'));
  if (name == "xcb" && qEnvironmentVariableIsEmpty("DISPLAY")) return "DISPLAY";
  if (name == "wayland" && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
    return "WAYLAND_DISPLAY";
  return nullptr;
}

// The engine draws the picture into an X11 window, so the window runs on X11: by default, and
// on a Wayland session through XWayland even where the session asks Qt for Wayland, since a
// Wayland window cannot hold the engine's. Only without XWayland (no DISPLAY) is the asked
// platform kept. Returns what was decided for the trace, or nothing when nothing was asked.
std::string ChoosePlatform() {
  const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
  if (asked.isEmpty()) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    return std::string();
  }
  if (!asked.startsWith("wayland")) return std::string();
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    return "the session asks for " + asked.toStdString() +
           " and offers no XWayland (DISPLAY is not set): the picture opens in a window of its own";
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  return "the session asks for " + asked.toStdString() + "; the window runs through XWayland on " +
         qgetenv("DISPLAY").toStdString() + " so that the picture stays in it";
}

// Whether this is the program as built in a source tree (a build folder below the tree that
// holds run.sh) rather than an installed one.
bool RunsFromTheSourceTree() {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  if (ec) return false;
  for (int up = 0; up < 6 && folder.has_relative_path(); ++up, folder = folder.parent_path())
    if (std::filesystem::is_regular_file(folder / "run.sh", ec) &&
        std::filesystem::is_regular_file(folder / "src/app/main.cpp", ec))
      return true;
  return false;
}

}  // namespace

// Every recording the player opens starts new decoder threads whose picture buffers (a few MB
// each) glibc, left to itself, serves from per-thread heaps once the first ones were freed, and
// keeps when they are freed again; and each new thread may get a heap of its own, up to eight
// per core: resident memory grew by some 170 MB for every few recordings switched. Fixed
// thresholds put such buffers in mappings of their own, returned when freed, and a few heaps
// serve all threads. The threshold lies below a 720p picture's planes and a 1080p one's colour
// planes (under a megabyte each), which at 1 MB still went to the heaps and left them a little
// fuller after every switch.
static void KeepPictureBuffersOutOfTheHeaps() {
  ::mallopt(M_MMAP_THRESHOLD, 256 << 10);
  ::mallopt(M_TRIM_THRESHOLD, 4 << 20);
  ::mallopt(M_ARENA_MAX, 4);
}

int main(int argc, char** argv) {
  KeepPictureBuffersOutOfTheHeaps();
  bool verbose = false;
  // Answered before Qt starts: these need no display.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--verbose") verbose = true;
    if (arg == "--help" || arg == "-h") {
      std::printf(
          "Usage: tarvik [PATH]\n\nPlays dash-camera recordings. PATH is a memory card,"
          " a folder or one recording to open at start.\n\n"
          "Options:\n"
          "  -h, --help   print this text and exit\n"
          "  --version    print the version and exit\n"
          "  --verbose    write the program's and the playback engine's trace on the standard"
          " error\n\n"
          "tarvik-cli reads, lists and exports recordings without a display.\n");
      return 0;
    }
    if (arg == "--version") {
      std::printf("tarvik %s\n", TARVIK_VERSION);
      return 0;
    }
  }
  // Without a display Qt's platform plug-in aborts the process with a dump of plug-in names;
  // say what is missing instead.
  if (const char* missing = MissingDisplay(argc, argv)) {
    std::fprintf(stderr,
                 "tarvik: no desktop session (%s is not set): the player needs one; try it"
                 " headless with `%s`, and use tarvik-cli, which needs no display.\n",
                 missing, RunsFromTheSourceTree() ? "xvfb-run ./run.sh" : "xvfb-run tarvik");
    return 1;
  }
  // The trace is off unless --verbose or the logging rules (QT_LOGGING_RULES, which win) turn it
  // on; the web engine's report of how it started and the browser's log lines come with it.
  if (verbose) {
    QLoggingCategory::setFilterRules(QStringLiteral("tarvik.trace.debug=true"));
  } else {
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--log-level"))
      qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --log-level=3");
  }

  const std::string platformNote = ChoosePlatform();
  // The video host is a native window; its siblings need not be.
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  QCoreApplication::setApplicationName(QStringLiteral("TarvikPlayer"));
  QCoreApplication::setApplicationVersion(QStringLiteral(TARVIK_VERSION));
  PrepareMapEnvironment();
  GuardGraphicsCache();

  QApplication app(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tarvikplayer.tarvik"));
  QApplication::setWindowIcon(AppIcon());
  ApplyApplicationLook();
  InstallAppAccessibility();
  if (lcTrace().isDebugEnabled()) tarvik::SetTraceSink(&QtTraceSink);
  if (!platformNote.empty()) TRACE("%s\n", platformNote.c_str());

  UseUserSettingsFile();
  CAppSetting::GetInstance().SaveLanguageIfUnset(DesktopLanguageIndex());
  CQtTranslations qtTranslations;
  auto profile = std::make_unique<CMapProfileScope>();

  int status = 0;
  {
    auto window = std::make_unique<CTarvikDlg>();
    window->OnInitDialog();
    window->show();
    CloseOnTerminateSignals(window.get());
    CShutdownGuard shutdownGuard(window.get(), [w = window.get()] { w->SavePlacement(); });
    const QString path = PathArgument(app.arguments());
    if (!path.isEmpty() && !QFileInfo::exists(path)) {
      std::fprintf(stderr, "tarvik: %s: no such file or folder\n", qPrintable(path));
    } else if (!path.isEmpty()) {
      QTimer::singleShot(0, window.get(), [w = window.get(), path] { w->OpenPath(path); });
    }
    status = app.exec();
    // The window and its page go before the profile they live in.
  }
  profile.reset();
  return status;
}
