// SPDX-License-Identifier: GPL-3.0-or-later
// The offline map's request path: a tile address as the page asks for it ("/tiles/z/x/y"),
// answered from an MBTiles file made of the input's bytes or from a tile folder under a
// template the input names. Checked: a tile served is an image within the limit, inside the
// world and the zoom range, and never the file that lies outside the folder; every query ends
// within its budget (libFuzzer's -timeout catches one that does not).
//
// Input: one byte choosing the source (even: MBTiles, odd: folder), the tile path up to the first
// newline, then the MBTiles file's bytes or the folder template below the fuzz folder.
// With TARVIK_FUZZ_WRITE_SEEDS=DIR set, the program writes its seed inputs to DIR and exits.
#include <sqlite3.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/settings/tilesource.h"
#include "map/tilestore.h"

namespace {

const QByteArray kPng("\x89PNG\r\n\x1a\n-tile", 13);
const QByteArray kSecret("\x89PNG\r\n\x1a\nSECRET", 14);

QString g_root;

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

// The folder the inputs work in: tiles 0..2 below tiles/, a secret beside it, a link out to the
// secret and one inside.
void MakeRoot() {
  g_root = QDir::tempPath() + QStringLiteral("/tarvik-fuzz-tiles-%1").arg(::getpid());
  for (int z = 0; z <= 2; ++z)
    for (int x = 0; x < (1 << z); ++x) {
      QDir().mkpath(QStringLiteral("%1/tiles/%2/%3").arg(g_root).arg(z).arg(x));
      for (int y = 0; y < (1 << z); ++y)
        WriteFile(QStringLiteral("%1/tiles/%2/%3/%4.png").arg(g_root).arg(z).arg(x).arg(y), kPng);
    }
  WriteFile(g_root + "/secret.png", kSecret);
  QFile::remove(g_root + "/tiles/2/0/0.png");
  QFile::link(g_root + "/secret.png", g_root + "/tiles/2/0/0.png");
  QFile::link(g_root + "/tiles/1", g_root + "/tiles/1/0/sub");
}

void RemoveRoot() { QDir(g_root).removeRecursively(); }

QByteArray Database(const char* script) {
  const QString path = g_root + "/seed.mbtiles";
  QFile::remove(path);
  sqlite3* db = nullptr;
  if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) return {};
  const QByteArray text = QByteArray(script).replace("@TILE@", "x'" + kPng.toHex() + "'");
  sqlite3_exec(db, text.constData(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteSeeds(const QString& dir) {
  QDir().mkpath(dir);
  const char* plain =
      "PRAGMA page_size=512;"
      "CREATE TABLE metadata (name TEXT, value TEXT);"
      "INSERT INTO metadata VALUES ('format', 'png'), ('minzoom', '0'), ('maxzoom', '2'),"
      " ('attribution', '<a href=\"x\">x</a>');"
      "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER,"
      " tile_data BLOB);"
      "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);"
      "INSERT INTO tiles VALUES (0, 0, 0, @TILE@), (1, 1, 0, @TILE@), (2, 3, 3, @TILE@);";
  const char* views =
      "PRAGMA page_size=512;"
      "CREATE TABLE t (z INTEGER, x INTEGER, y INTEGER, d BLOB);"
      "INSERT INTO t VALUES (0, 0, 0, @TILE@), (9223372036854775807, 0, 0, x'00');"
      "CREATE VIEW metadata AS SELECT 'format' AS name, 'png' AS value;"
      "CREATE VIEW tiles AS SELECT z AS zoom_level, x AS tile_column, y AS tile_row,"
      " CASE WHEN z > 0 THEN zeroblob(8000000) ELSE d END AS tile_data FROM t;";
  const char* wal =
      "PRAGMA page_size=512; PRAGMA journal_mode=WAL;"
      "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER,"
      " tile_data BLOB);"
      "INSERT INTO tiles VALUES (1, 0, 1, @TILE@);";
  const struct {
    const char* name;
    QByteArray input;
  } seeds[] = {
      {"mbtiles-plain", QByteArray("\x00/tiles/1/1/1\n", 14) + Database(plain)},
      {"mbtiles-views", QByteArray("\x00/tiles/0/0/0\n", 14) + Database(views)},
      {"mbtiles-wal", QByteArray("\x00/tiles/1/0/0\n", 14) + Database(wal)},
      {"folder-plain", "\x01/tiles/2/1/3\n{z}/{x}/{y}.png"},
      {"folder-link-out", "\x01/tiles/2/0/0\n{z}/{x}/{y}.png"},
      {"folder-link-in", "\x01/tiles/1/0/0\n{z}/{x}/sub/{x}/{y}.png"},
  };
  for (const auto& seed : seeds) WriteFile(dir + "/" + seed.name, seed.input);
}

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The attribution's HTML is read through Qt's text document, which wants an application.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Qt's own notes (no runtime folder, fonts) are no findings.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  static QGuiApplication app(*argc, *argv);
  MakeRoot();
  std::atexit(&RemoveRoot);
  if (const char* seeds = std::getenv("TARVIK_FUZZ_WRITE_SEEDS")) {
    WriteSeeds(QString::fromLocal8Bit(seeds));
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool folder = data[0] & 1;
  const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  const qsizetype newline = rest.indexOf('\n');
  if (newline < 0) return 0;
  const QString request = QString::fromUtf8(rest.left(newline));
  const QByteArray body = rest.mid(newline + 1);

  TileSource source;
  if (folder) {
    const std::string templ = (g_root + "/tiles/").toStdString() + body.toStdString();
    if (ParseTileSource(templ, source) != TileUrlProblem::kNone ||
        source.kind != TileSourceKind::kFolder)
      return 0;
  } else {
    const QString file = g_root + "/input.mbtiles";
    for (const char* companion : {"", "-wal", "-shm", "-journal"}) QFile::remove(file + companion);
    WriteFile(file, body);
    source.kind = TileSourceKind::kMBTiles;
    source.value = file.toStdString();
  }
  QString error;
  CTileStore::OpenFailure failure = CTileStore::OpenFailure::kNone;
  std::unique_ptr<CTileStore> store = CTileStore::Open(source, error, &failure);
  if (!store) {
    Check(!error.isEmpty() && failure != CTileStore::OpenFailure::kNone);
    return 0;
  }
  Check(store->MinZoom() >= 0 && store->MinZoom() <= store->MaxZoom() &&
        store->MaxZoom() <= CTileStore::kMaxZoom);
  int z, x, y;
  if (!ParseTilePath(request, z, x, y)) return 0;
  QByteArray tile, type;
  if (store->Tile(z, x, y, tile, type)) {
    Check(!tile.isEmpty() && tile.size() <= CTileStore::kMaxTileBytes);
    Check(!type.isEmpty() && type == TileMimeType(tile));
    Check(z >= store->MinZoom() && z <= store->MaxZoom());
    Check(x >= 0 && y >= 0 && x < (1 << z) && y < (1 << z));
    Check(!tile.contains("SECRET"));
  } else {
    Check(tile.isEmpty() && type.isEmpty());
  }
  return 0;
}
