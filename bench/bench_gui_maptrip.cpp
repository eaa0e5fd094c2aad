// SPDX-License-Identifier: GPL-3.0-or-later
// The whole trip and the offline tiles on the OpenStreetMap page: a 2-hour trip (72,000 fixes
// over 120 one-minute recordings, speed changing all the time) from the first statement to the
// page reporting it drawn; the page's cost of one clock tick (movpos) while that trip is shown;
// one tile from a 100 MB MBTiles file, in the scheme handler and fetched by the page. Needs a
// display: run under xvfb-run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFileInfo>
#include <QRandomGenerator>
#include <chrono>
#include <cmath>

#include "core/settings/tilesource.h"
#include "map/mapstatements.h"
#include "map/tilestore.h"
#include "maprig.h"

using namespace benchmap;

namespace {

// 120 recordings of 600 fixes: a drive wandering over some 60 km, its speed between 0 and 130.
std::vector<TripPart> TwoHourTrip() {
  std::vector<TripPart> parts;
  double lat = 22.53, lng = 114.05, heading = 0.3;
  for (int r = 0; r < 120; ++r) {
    TripPart part;
    part.recording = r;
    for (int k = 0; k < 600; ++k) {
      int i = r * 600 + k;
      double kmh = 65 + 65 * std::sin(i / 900.0);
      heading += 0.002 * std::sin(i / 1300.0);
      double step = kmh / 3.6 / 10 / 111000.0;  // degrees per 0.1 s
      lat += step * std::cos(heading);
      lng += step * std::sin(heading);
      part.points.push_back({lat, lng, static_cast<int>(kmh), k});
    }
    parts.push_back(std::move(part));
  }
  return parts;
}

int g_tripNumber = 0;

void TripDrawn(benchmark::State& state) {
  const std::vector<TripPart> parts = TwoHourTrip();
  double pageMs = 0;
  for (auto _ : state) {
    const int draws = Eval("tarvikState(false).trip.draws").toInt();
    auto start = std::chrono::steady_clock::now();
    // A new trip each time (so it is fitted, as when the user starts another trip).
    g_rig->map->ShowTrip("trip" + std::to_string(++g_tripNumber), parts, 60, "km/h");
    if (!WaitFor([&] {
          QVariantMap t = Eval("tarvikState(false).trip").toMap();
          return t["count"].toInt() == 72000 && t["draws"].toInt() > draws;
        }))
      state.SkipWithError("not drawn");
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    pageMs += Eval("tarvikState(false).trip.drawMs").toDouble();
  }
  state.counters["page_ms"] = pageMs / state.iterations();
  state.counters["thinned_points"] = Eval("tarvikState(false).trip.thinned").toInt();
}
BENCHMARK(TripDrawn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The page's work for one clock tick with the whole trip shown: movpos (the map recentres on the
// marker), the travelled line's redraw, Leaflet's own line redraw and the route layer's check.
void TickWithTripPageCost(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    double ms = Eval(QStringLiteral("(function () { var t = performance.now(); movpos(%1, %2);"
                                    " redraw(); map._renderer && map._renderer._redraw &&"
                                    " map._renderer._redraw(); routeLayer._check();"
                                    " return performance.now() - t; })()")
                         .arg(22.6 + (i % 200) * 0.0003, 0, 'f', 6)
                         .arg(114.2 + (i % 200) * 0.0003, 0, 'f', 6))
                    .toDouble();
    ++i;
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["route_draws"] = Eval("tarvikState(false).trip.draws").toInt();
}
BENCHMARK(TickWithTripPageCost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// A 100 MB MBTiles file of 4,096 tiles (zoom 0..6) of incompressible 24 KB each.
QString WriteBigMBTiles(const QString& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.toUtf8().constData(), &db);
  sqlite3_exec(db,
               "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
               "CREATE TABLE metadata (name TEXT, value TEXT);"
               "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, "
               "tile_data BLOB);"
               "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);"
               "INSERT INTO metadata VALUES ('format', 'png'), ('minzoom', '0'), ('maxzoom', '6');"
               "BEGIN;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (?1, ?2, ?3, ?4)", -1, &insert, nullptr);
  QByteArray blob(24 * 1024, '\0');
  for (int z = 0; z <= 6; ++z)
    for (int x = 0; x < (1 << z); ++x)
      for (int y = 0; y < (1 << z); ++y) {
        for (qsizetype k = 0; k < blob.size(); k += 4) {
          quint32 v = QRandomGenerator::global()->generate();
          memcpy(blob.data() + k, &v, 4);
        }
        memcpy(blob.data(), "\x89PNG\r\n\x1a\n", 8);
        sqlite3_reset(insert);
        sqlite3_bind_int(insert, 1, z);
        sqlite3_bind_int(insert, 2, x);
        sqlite3_bind_int(insert, 3, y);
        sqlite3_bind_blob(insert, 4, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
      }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return path;
}

std::shared_ptr<CTileStore> g_bigStore;

void MBTilesTileInHandler(benchmark::State& state) {
  int i = 0;
  qint64 bytes = 0;
  for (auto _ : state) {
    const int z = 6, x = (i * 37) % 64, y = (i * 11) % 64;
    ++i;
    MapSchemeReply reply = CMapSchemeHandler::Resolve(
        QUrl(QStringLiteral("tarvik://map/tiles/%1/%2/%3").arg(z).arg(x).arg(y)));
    if (!reply.found) state.SkipWithError("tile missing");
    bytes += reply.body.size();
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(MBTilesTileInHandler)->Unit(benchmark::kMicrosecond);

int g_fetchRound = 0;

// Tiles loaded by the page as images through the map scheme, one after the other (a new set
// each round, so none comes from the page's memory).
void MBTilesTileFetchedByPage(benchmark::State& state) {
  for (auto _ : state) {
    QVariant result;
    Eval("window.fetchMs = undefined; 1");
    g_rig->map->GetClient()->GetPage()->runJavaScript(
        QStringLiteral(
            "(async function (n) { var t = performance.now();"
            " for (var i = 0; i < 64; i++) {"
            "   await new Promise(function (ok, fail) { var img = new Image();"
            "     img.onload = ok; img.onerror = ok;"
            "     img.src = 'tiles/6/' + ((i * 37) % 64) + '/' + ((i * 13 + n) % 64); }); }"
            " window.fetchMs = (performance.now() - t) / 64; })(%1); 1")
            .arg(++g_fetchRound),
        QWebEngineScript::MainWorld, [&](const QVariant&) {});
    if (!WaitFor([&] {
          result = Eval("window.fetchMs");
          return result.isValid() && !result.isNull();
        }))
      state.SkipWithError("no fetch");
    state.SetIterationTime(result.toDouble() / 1000.0);
  }
}
BENCHMARK(MBTilesTileFetchedByPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  return benchmap::RunMapBenchmarks(argc, argv, [](MapRig& rig) {
    const QString big = WriteBigMBTiles(rig.dir.path() + "/big.mbtiles");
    fprintf(stderr, "MBTiles file: %lld bytes\n", static_cast<long long>(QFileInfo(big).size()));
    rig.settings->SaveOsmTileUrl("mbtiles:" + big.toStdString());
  });
}
