// SPDX-License-Identifier: GPL-3.0-or-later
// What the map benchmarks share: a map view on a throw-away settings file showing the
// OpenStreetMap page, the event loop turned while waiting, and a main() around the registered
// benchmarks. Needs a display: run under xvfb-run.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QWebEngineScript>
#include <cstdio>
#include <functional>
#include <memory>

#include "core/settings/appsetting.h"
#include "map/browserclient.h"
#include "map/cefhtmlmap.h"
#include "map/mapenvironment.h"
#include "map/mappage.h"
#include "map/mapschemehandler.h"

namespace benchmap {

struct MapRig {
  QTemporaryDir dir;
  std::unique_ptr<CAppSetting> settings;
  std::unique_ptr<QWidget> host;
  std::unique_ptr<CCefHtmlMap> map;
  int loads = 0;
};
inline MapRig* g_rig = nullptr;

inline bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 60000) {
  QElapsedTimer timer;
  timer.start();
  while (!pred()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}

inline QVariant Eval(const QString& js) {
  QVariant result;
  bool done = false;
  g_rig->map->GetClient()->GetPage()->runJavaScript(js, QWebEngineScript::MainWorld,
                                                    [&](const QVariant& v) {
                                                      result = v;
                                                      done = true;
                                                    });
  WaitFor([&] { return done; });
  return result;
}

// Loads the OpenStreetMap page and waits until it is ready for statements.
inline bool LoadPage() {
  const int before = g_rig->loads;
  g_rig->map->SetMapType(CBaseHtmlMap::kOsmMap);
  return WaitFor(
      [&] { return g_rig->loads > before && Eval("tarvikState(false).ready").toBool(); });
}

// The main() of a map benchmark: throw-away XDG folders for the map's profile, the map's
// environment and profile around the run, and the page loaded after `prepare` has set the
// rig's settings (its tiles, say).
inline int RunMapBenchmarks(int argc, char** argv, const std::function<void(MapRig&)>& prepare) {
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  PrepareMapEnvironment();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  int result = 0;
  {
    CMapProfileScope profile;
    MapRig rig;
    g_rig = &rig;
    rig.settings = std::make_unique<CAppSetting>((rig.dir.path() + "/Tarvik.ini").toStdString(),
                                                 (rig.dir.path() + "/key").toStdString());
    prepare(rig);
    rig.host = std::make_unique<QWidget>();
    rig.host->resize(800, 600);
    rig.host->show();
    rig.map = std::make_unique<CCefHtmlMap>(rig.settings.get());
    rig.map->Create(rig.host.get());
    QObject::connect(rig.map->GetClient(), &CBrowserClient::loadFinished,
                     [&](bool) { ++rig.loads; });
    if (!LoadPage()) {
      std::fprintf(stderr, "the map page did not load\n");
      result = 1;
    } else {
      benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    rig.map.reset();
    rig.host.reset();
    g_rig = nullptr;
    CMapSchemeHandler::SetTileStore(nullptr);
  }
  return result;
}

}  // namespace benchmap
