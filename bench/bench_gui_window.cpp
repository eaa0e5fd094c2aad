// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's latencies and the cost of its playback clock, measured in the real window
// with the real engine and map page (run under an X server, e.g. scripts/bench-window.sh):
//   start      from the program's start to the first playback time of the demo card
//   dblclick   from a double-click on a recording's row to its first playback time (warm)
//   seek       from a seek slider release to the first playback time at the new position
//   tick       one playback-clock tick (sync, instruments, map statement) on a 30-minute track
//   route      from the start with a card of one long trip to its whole route drawn on the map
//   boundary   the picture on screen while playing on from one recording into the next
//
//   bench_gui_window CARD
//   bench_gui_window --start FILE   only the start with one recording, as `tarvik FILE`
//   bench_gui_window --big-card N   only the start with a card of N recordings, to the list
//   bench_gui_window --write-trip-card DIR N, then --trip-route DIR N   the route
//   bench_gui_window --boundary CARD   the boundary, five times
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "app/tarvikdlg.h"
#include "core/settings/appsetting.h"
#include "map/browserclient.h"
#include "map/cefhtmlmap.h"
#include "map/mapenvironment.h"
#include "map/mappage.h"
#include "recordingcard.h"
#include "widgets/customevents.h"
#include "widgets/videoslider.h"

namespace {

QElapsedTimer g_processClock;

// Notes every playback time the window is given, before it handles it.
class TimeWatch : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == static_cast<QEvent::Type>(WM_PLAYER_TIME)) {
      last = static_cast<CTarvikEvent*>(event)->wParam();
      ++count;
      atNs = g_processClock.nsecsElapsed();
    }
    return false;
  }
  void Reset() {
    count = 0;
    last = -1;
  }
  int count = 0;
  int64_t last = -1;
  qint64 atNs = 0;
};

bool WaitFor(const std::function<bool()>& condition, int ms = 30000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QThread::usleep(200);
  }
  return true;
}

void Wait(int ms) {
  WaitFor([] { return false; }, ms);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void Report(const char* what, const std::vector<double>& ms) {
  std::printf("%-44s median %8.1f ms  (", what, Median(ms));
  for (double m : ms) std::printf(" %.1f", m);
  std::printf(" )\n");
}

// Time spent in each widget class's paint events, to see where the clock's repaints go.
class TimingApp : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    if (!timing || event->type() != QEvent::Paint) return QApplication::notify(receiver, event);
    QElapsedTimer c;
    c.start();
    const bool r = QApplication::notify(receiver, event);
    const std::string name = receiver->metaObject()->className();
    paintNs[name] += c.nsecsElapsed();
    ++paintCount[name];
    const QRect area = static_cast<QPaintEvent*>(event)->rect();
    paintPixels[name] += static_cast<qint64>(area.width()) * area.height();
    return r;
  }
  bool timing = false;
  std::map<std::string, qint64> paintNs;
  std::map<std::string, int> paintCount;
  std::map<std::string, qint64> paintPixels;
};

// What the window needs before the application exists: settings, map profile and caches below
// home, and the map page that needs no provider script and no network.
void PrepareWindow(const QTemporaryDir& home) {
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
  CAppSetting::SetInstancePath((home.path() + "/Tarvik.ini").toStdString());
  CAppSetting::GetInstance().SaveMapKind(2);
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  PrepareMapEnvironment();
}

// From the start of the program to the listed card of n recordings (the scan runs on the
// user-interface thread; the lists are filled when OpenPath returns).
int BigCardStart(int argc, char** argv, int n) {
  QTemporaryDir home;
  const std::string root = home.path().toStdString() + "/card";
  tarvik::test::RecordingSpec recipe;
  recipe.fixes.push_back(tarvik::test::MakeFix(48.1, 11.5, 500, 50, 90, true));
  for (int i = 0; i < n; ++i) {
    char rel[64];
    std::snprintf(rel, sizeof rel, "/DCIM/%03dMEDIA/FILE%04d.MP4", 100 + i / 1000, i);
    // Trips of ten recordings, an hour apart.
    tarvik::test::WriteRecording(root + rel, 1781000000 + i * 60 + (i / 10) * 3600, 60000, recipe);
  }
  g_processClock.restart();  // the writing above is no part of the start
  PrepareWindow(home);
  QApplication app(argc, argv);
  CMapProfileScope profile;
  CTarvikDlg w;
  w.OnInitDialog();
  w.show();
  const qint64 shown = g_processClock.nsecsElapsed();
  w.OpenPath(QString::fromStdString(root));
  const qint64 opened = g_processClock.nsecsElapsed();
  // Listed: the lists have been laid out and painted.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  const qint64 listed = g_processClock.nsecsElapsed();
  std::printf("  open (scan and list filling) %.1f ms, then layout and paint %.1f ms\n",
              (opened - shown) / 1e6, (listed - opened) / 1e6);
  std::printf("%-44s %8.1f ms (window shown at %.1f ms, %d recordings listed)\n",
              "start to the listed card", listed / 1e6, shown / 1e6, w.GetLibrary().GetFileCount());
  // Opened again from the Open dialog while the picture is shown: the scan count is painted
  // over the picture as the scan goes.
  w.StartRecording(0);
  QCoreApplication::processEvents();
  QElapsedTimer again;
  again.start();
  w.OpenPath(QString::fromStdString(root));
  std::printf("%-44s %8.1f ms\n", "opened again over the shown picture",
              again.nsecsElapsed() / 1e6);
  w.close();
  return 0;
}

// A card of one trip: n one-minute recordings that follow each other, one fix a second along
// a winding road, the speed changing all the time.
void WriteTripCard(const std::string& root, int n) {
  double lat = 48.10, lng = 11.50, heading = 0.3;
  for (int r = 0; r < n; ++r) {
    tarvik::test::RecordingSpec recipe;
    for (int k = 0; k < 60; ++k) {
      const int i = r * 60 + k;
      const double kmh = 65 + 60 * std::sin(i / 90.0);
      heading += 0.02 * std::sin(i / 130.0);
      const double step = kmh / 3.6 / 111000.0;  // degrees in one second
      lat += step * std::cos(heading);
      lng += step * std::sin(heading) / std::cos(lat * M_PI / 180);
      recipe.fixes.push_back(tarvik::test::MakeFix(lat, lng, 500, static_cast<int>(kmh),
                                                   static_cast<int>(heading * 180 / M_PI) % 360,
                                                   true));
    }
    char rel[64];
    std::snprintf(rel, sizeof rel, "/DCIM/100MEDIA/FILE%04d.MP4", r + 1);
    tarvik::test::WriteRecording(root + rel, 1781000000 + r * 60, 60000, recipe);
  }
}

// From the start of the program, given a card of one trip of n recordings as `tarvik CARD`
// would be, to the whole route of the trip drawn on the map page (every fix of the trip on
// the page and drawn once). The moment is printed as the clock's real time too, for a script
// that compares it with another program started at a known time.
int TripRouteStart(int argc, char** argv, const QString& card, int fixes) {
  QTemporaryDir home;
  PrepareWindow(home);
  QApplication app(argc, argv);
  CMapProfileScope profile;
  CTarvikDlg w;
  w.OnInitDialog();
  w.show();
  const qint64 shown = g_processClock.nsecsElapsed();
  w.OpenPath(card);
  const qint64 opened = g_processClock.nsecsElapsed();
  auto* map = dynamic_cast<CCefHtmlMap*>(w.GetHtmlMap());
  if (!map || !map->GetClient()) return 1;
  bool drawn = false;
  bool asking = false;
  qint64 pageReady = 0;
  QElapsedTimer clock;
  clock.start();
  // The page is asked again as soon as it has answered.
  while (!drawn && clock.elapsed() < 60000) {
    if (!asking && map->IsPageReady()) {
      if (pageReady == 0) pageReady = g_processClock.nsecsElapsed();
      asking = true;
      map->GetClient()->GetPage()->runJavaScript(
          QStringLiteral("(function () { var t = tarvikState(false).trip;"
                         " return t.count === %1 && t.draws > 0; })()")
              .arg(fixes),
          QWebEngineScript::MainWorld, [&](const QVariant& v) {
            drawn = v.toBool();
            asking = false;
          });
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  const qint64 at = g_processClock.nsecsElapsed();
  const qint64 wall = QDateTime::currentMSecsSinceEpoch();
  if (!drawn) {
    std::fprintf(stderr, "the route was never drawn\n");
    return 1;
  }
  std::printf(
      "%-44s %8.1f ms (window shown at %.1f ms, card listed at %.1f ms, page ready at "
      "%.1f ms)\n",
      "start to the whole route of the trip drawn", at / 1e6, shown / 1e6, opened / 1e6,
      pageReady / 1e6);
  std::printf("route drawn at %lld ms since 1970\n", static_cast<long long>(wall));
  w.close();
  return 0;
}

// The mean brightness (0..1) of a picture, every fourth pixel of every fourth row.
double MeanBrightness(const QImage& image) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4) {
      const QRgb p = image.pixel(x, y);
      sum += (qRed(p) + qGreen(p) + qBlue(p)) / (3 * 255.0);
      ++n;
    }
  return n ? sum / n : 0;
}

// Playing on from the first recording of the card into the second: the picture on screen is
// sampled as often as it can be taken, from 1.5 s before the end to 1 s into the next
// recording. Said: the darkest sample, and the longest time the picture on screen stayed the
// same across the boundary (the age of the oldest picture shown; a frame lasts 33 ms).
int BoundarySwitch(int argc, char** argv, const QString& card, int runs) {
  QTemporaryDir home;
  PrepareWindow(home);
  QApplication app(argc, argv);
  CMapProfileScope profile;
  TimeWatch watch;
  CTarvikDlg w;
  app.installEventFilter(&watch);
  w.OnInitDialog();
  w.show();
  QWidget* video = w.GetControl(IDC_VIDEO);
  std::vector<double> darkest, oldest;
  for (int run = 0; run < runs; ++run) {
    w.OpenPath(card);
    if (!WaitFor([&] { return watch.count > 0 && w.GetMediaLength() > 0; })) return 1;
    const std::string first = w.GetCurrentFile();
    w.SeekBy(w.GetMediaLength() - 1500);  // from the first playback time: near the end
    struct Sample {
      qint64 ns;
      double mean;
      QImage image;
      bool next;
    };
    std::vector<Sample> samples;
    qint64 switchedNs = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      QImage image = w.screen()
                         ->grabWindow(video->winId(), 0, 0, video->width(), video->height())
                         .toImage()
                         .scaled(160, 90)
                         .convertToFormat(QImage::Format_RGB32);
      const bool next = w.GetCurrentFile() != first;
      const qint64 ns = g_processClock.nsecsElapsed();
      if (next && switchedNs == 0) switchedNs = ns;
      samples.push_back({ns, MeanBrightness(image), std::move(image), next});
      if (switchedNs && ns - switchedNs > 1000000000LL) break;
    }
    if (!switchedNs) {
      std::fprintf(stderr, "the next recording never came\n");
      return 1;
    }
    // From 300 ms before the switch to 700 ms after it: the darkest sample, and the longest run
    // of samples showing the same picture.
    double dark = 1;
    qint64 longest = 0;
    qint64 sameSince = 0;
    const QImage* last = nullptr;
    for (const Sample& sample : samples) {
      if (sample.ns < switchedNs - 300000000LL || sample.ns > switchedNs + 700000000LL) continue;
      dark = std::min(dark, sample.mean);
      if (!last || sample.image != *last) {
        sameSince = sample.ns;
        last = &sample.image;
      }
      longest = std::max(longest, sample.ns - sameSince);
    }
    darkest.push_back(dark);
    oldest.push_back(longest / 1e6);
    w.OnStop();
  }
  std::printf("%-44s median %8.3f  (", "boundary: darkest picture (mean, 0..1)", Median(darkest));
  for (double d : darkest) std::printf(" %.3f", d);
  std::printf(" )\n");
  Report("boundary: oldest picture shown", oldest);
  w.close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  g_processClock.start();
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_gui_window CARD | --start FILE\n");
    return 2;
  }
  // --write-trip-card DIR N: writes a card of one trip of N recordings into DIR.
  if (argc > 3 && std::strcmp(argv[1], "--write-trip-card") == 0) {
    WriteTripCard(argv[2], std::atoi(argv[3]));
    return 0;
  }
  // --trip-route CARD N: only the start with that card, to its route drawn.
  if (argc > 3 && std::strcmp(argv[1], "--trip-route") == 0)
    return TripRouteStart(argc, argv, QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]) * 60);
  // --boundary CARD: only the switch from the card's first recording to its second.
  if (argc > 2 && std::strcmp(argv[1], "--boundary") == 0)
    return BoundarySwitch(argc, argv, QString::fromLocal8Bit(argv[2]), 5);
  // --big-card N: only the start with a card of N recordings, to the listed card.
  const bool bigCard = argc > 2 && std::strcmp(argv[1], "--big-card") == 0;
  if (bigCard) return BigCardStart(argc, argv, std::atoi(argv[2]));
  // --start FILE: only the start with one recording, as `tarvik FILE` does it.
  const bool startOnly = argc > 2 && std::strcmp(argv[1], "--start") == 0;
  const QString card = QString::fromLocal8Bit(argv[startOnly ? 2 : 1]);
  QTemporaryDir home;
  PrepareWindow(home);
  TimingApp app(argc, argv);
  int status = 0;
  {
    CMapProfileScope profile;
    TimeWatch watch;
    CTarvikDlg w;
    // The engine's messages go to the window's playback session.
    app.installEventFilter(&watch);
    w.OnInitDialog();
    w.show();
    w.OpenPath(card);
    if (!WaitFor([&] { return watch.count > 0; })) {
      std::fprintf(stderr, "no playback time\n");
      return 1;
    }
    if (startOnly) {
      // As `tarvik FILE` starts: one recording, played at once.
      std::printf("%-44s %8.1f ms\n", "start of one file to first playback time", watch.atNs / 1e6);
      w.close();
      return 0;
    }
    std::printf("%-44s %8.1f ms (folder open waits ~0.5 s by design)\n",
                "start to first playback time", watch.atNs / 1e6);

    // Double-clicks on rows, each to the first time of the new recording.
    std::vector<double> dbl;
    for (int row : {3, 1, 6, 2, 8, 0, 4}) {
      Wait(300);
      watch.Reset();
      const qint64 t0 = g_processClock.nsecsElapsed();
      CTarvikEvent e(WM_FILE_DBLCLK, row);
      QCoreApplication::sendEvent(&w, &e);
      if (!WaitFor([&] { return watch.count > 0; })) break;
      dbl.push_back((watch.atNs - t0) / 1e6);
    }
    Report("double-click to first playback time", dbl);

    // Seeks within the recording now playing.
    auto* slider = static_cast<CVideoSlider*>(w.GetControl(IDC_SEEK));
    WaitFor([&] { return w.GetMediaLength() > 0; });
    const int64_t length = w.GetMediaLength();
    std::vector<double> seek;
    for (int pos : {700, 200, 500, 100, 800, 300}) {
      Wait(400);
      const int64_t target = length / 1000 * pos;
      watch.Reset();
      const qint64 t0 = g_processClock.nsecsElapsed();
      slider->setValue(pos);
      CTarvikEvent e(WM_SEEK_SLIDER, 0);
      QCoreApplication::sendEvent(&w, &e);
      if (!WaitFor([&] { return watch.last >= target - 150 && watch.last <= target + 1500; }))
        break;
      seek.push_back((watch.atNs - t0) / 1e6);
    }
    Report("seek release to first time at the target", seek);

    // The playback clock on a 30-minute recording with 10 fixes a second.
    QTemporaryDir dir;
    tarvik::test::RecordingSpec recipe;
    recipe.gpsRate = 10;
    for (int i = 0; i < 18000; ++i)
      recipe.fixes.push_back(tarvik::test::MakeFix(25.0 + i * 1e-5, 121.5 + i * 1e-5, 30,
                                                   40 + i % 60, (i / 10) % 360, true));
    for (int i = 0; i < 18000; ++i) recipe.samples.push_back({static_cast<int8_t>(i % 20), 3, 60});
    const std::string path = (dir.path() + "/FILE0001.MP4").toStdString();
    tarvik::test::WriteRecording(path, 1781000000, 1800000, recipe);
    w.OpenPath(QString::fromStdString(path));
    w.OnStop();
    Wait(500);
    const int ticks = 3000;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < ticks; ++i) {
      w.PostPlayerMessage(WM_PLAYER_TIME, 600000 + i * 100);
      QCoreApplication::sendPostedEvents(nullptr, WM_PLAYER_TIME);
    }
    const double handler = clock.nsecsElapsed() / 1e6 / ticks;
    clock.restart();
    for (int i = 0; i < ticks / 10; ++i) {
      w.PostPlayerMessage(WM_PLAYER_TIME, 1200000 + i * 100);
      QCoreApplication::processEvents();  // with the repaints it causes
    }
    const double withPaint = clock.nsecsElapsed() / 1e6 / (ticks / 10);
    // TARVIK_BENCH_TICK_SECONDS=N: N more seconds of ticks, for a profiler to look at.
    const int profileSeconds = qEnvironmentVariableIntValue("TARVIK_BENCH_TICK_SECONDS");
    for (QElapsedTimer p =
             [] {
               QElapsedTimer t;
               t.start();
               return t;
             }();
         p.elapsed() < profileSeconds * 1000;) {
      static int i = 0;
      w.PostPlayerMessage(WM_PLAYER_TIME, 600000 + (i++ % 10000) * 100);
      QCoreApplication::processEvents();
    }
    std::printf("%-44s %8.3f ms per tick (%.3f ms with the repaints)\n",
                "playback clock, 30-minute track, new fix", handler, withPaint);
    if (qEnvironmentVariableIsSet("TARVIK_BENCH_PARTS")) {
      app.timing = true;
      app.paintNs.clear();
      app.paintCount.clear();
      app.paintPixels.clear();
      for (int i = 0; i < ticks / 10; ++i) {
        w.PostPlayerMessage(WM_PLAYER_TIME, 1250000 + i * 100);
        QCoreApplication::processEvents();
      }
      for (const auto& [name, ns] : app.paintNs)
        std::printf("  paint %-36s %8.3f ms per tick, %5.2f paints, %8.0f pixels\n", name.c_str(),
                    ns / 1e6 / (ticks / 10), app.paintCount[name] / double(ticks / 10),
                    app.paintPixels[name] / double(ticks / 10));
      app.timing = false;
      auto paintCost = [&](const char* what) {
        QElapsedTimer c;
        c.start();
        for (int i = 0; i < ticks / 10; ++i) {
          w.PostPlayerMessage(WM_PLAYER_TIME, 1300000 + i * 100);
          QCoreApplication::processEvents();
        }
        std::printf("  %-42s %8.3f ms per tick with repaints\n", what,
                    c.nsecsElapsed() / 1e6 / (ticks / 10));
      };
      w.OnGsensorSwitch();
      paintCost("chart off");
      w.OnMapSwitch();
      paintCost("chart and map off");
      w.OnGsensorSwitch();
      paintCost("map off");
    }
    w.close();
  }
  return status;
}
