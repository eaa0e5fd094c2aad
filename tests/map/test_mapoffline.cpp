// SPDX-License-Identifier: GPL-3.0-or-later
// Offline maps on the OpenStreetMap page: an MBTiles file written here with SQLite and a tile
// folder, served through the map scheme only, checked by the tiles the page loaded, the zoom
// levels it asked for, its attribution and a pixel of the rendered map; and the addresses and
// paths that must reach nothing.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <chrono>
#include <future>

#include "core/settings/tilesource.h"
#include "map/tilestore.h"
#include "maptestutil.h"

using namespace maptest;

namespace {

QByteArray SolidPng(QColor colour) {
  QImage tile(256, 256, QImage::Format_RGB32);
  tile.fill(colour);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  tile.save(&buffer, "PNG");
  return png;
}

const QColor kMbtilesColour(0x20, 0x80, 0xd0);
const QColor kFolderColour(0xd0, 0x60, 0x20);

// An MBTiles file with every tile of zoom levels 0..2 in one colour.
void WriteMBTiles(const QString& path, const char* attribution) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
  const char* schema =
      "CREATE TABLE metadata (name TEXT, value TEXT);"
      "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, "
      "tile_data BLOB);"
      "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);"
      "INSERT INTO metadata VALUES ('name', 'test'), ('format', 'png'), ('minzoom', '0'), "
      "('maxzoom', '2');";
  ASSERT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_stmt* meta = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO metadata VALUES ('attribution', ?1)", -1, &meta, nullptr);
  sqlite3_bind_text(meta, 1, attribution, -1, SQLITE_STATIC);
  ASSERT_EQ(sqlite3_step(meta), SQLITE_DONE);
  sqlite3_finalize(meta);
  const QByteArray png = SolidPng(kMbtilesColour);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (?1, ?2, ?3, ?4)", -1, &insert, nullptr);
  for (int z = 0; z <= 2; ++z)
    for (int x = 0; x < (1 << z); ++x)
      for (int y = 0; y < (1 << z); ++y) {
        sqlite3_reset(insert);
        sqlite3_bind_int(insert, 1, z);
        sqlite3_bind_int(insert, 2, x);
        sqlite3_bind_int(insert, 3, y);
        sqlite3_bind_blob(insert, 4, png.constData(), int(png.size()), SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
      }
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

// A tile folder with zoom levels 1..3 in one colour.
void WriteTileFolder(const QString& root) {
  const QByteArray png = SolidPng(kFolderColour);
  for (int z = 1; z <= 3; ++z)
    for (int x = 0; x < (1 << z); ++x) {
      QDir().mkpath(QStringLiteral("%1/%2/%3").arg(root).arg(z).arg(x));
      for (int y = 0; y < (1 << z); ++y) {
        QFile file(QStringLiteral("%1/%2/%3/%4.png").arg(root).arg(z).arg(x).arg(y));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png);
      }
    }
}

class MapOfflineTest : public MapViewTest {
 protected:
  void TearDown() override {
    CMapSchemeHandler::SetTileStore(nullptr);
    MapViewTest::TearDown();
  }

  int CountColour(const QImage& image, QColor colour) {
    int n = 0;
    for (int y = 0; y < image.height(); y += 4)
      for (int x = 0; x < image.width(); x += 4)
        if (image.pixelColor(x, y) == colour) ++n;
    return n;
  }

  // Loads the page on the given tiles and waits for them to show.
  QVariantMap LoadTiles(const std::string& tiles, QColor colour) {
    EXPECT_TRUE(m_settings->SaveOsmTileUrl(tiles));
    Load(CBaseHtmlMap::kOsmMap);
    QVariantMap s = WaitState([](const QVariantMap& s) { return s["tilesLoaded"].toInt() >= 1; });
    QImage shot;
    EXPECT_TRUE(WaitFor([&] {
      shot = m_host->grab().toImage();
      return CountColour(shot, colour) > 5000;
    })) << CountColour(shot, colour);
    return s;
  }
};

TEST_F(MapOfflineTest, MBTilesAndTileFoldersShowWithinTheirZoomRangeAndAttribution) {
  const QString mbtiles = m_dir.filePath("test.mbtiles");
  WriteMBTiles(
      mbtiles,
      "<a href=\"https://tiles.example/\">Test Tiles</a> &amp; co<img src=x onerror=alert(1)>");
  QVariantMap s = LoadTiles("mbtiles:" + mbtiles.toStdString(), kMbtilesColour);
  ASSERT_TRUE(s["ready"].toBool());
  EXPECT_EQ(s["tileErrors"].toInt(), 0);
  // The page sits at zoom 15; the file ends at 2, and nothing beyond it is asked for.
  EXPECT_EQ(Json(s["tileZooms"]), "[2]");
  EXPECT_TRUE(s["attribution"].toString().contains("Test Tiles & co")) << Json(s).toStdString();
  EXPECT_EQ(Eval("document.querySelectorAll('.leaflet-control-attribution img, "
                 ".leaflet-control-attribution a[href*=\"tiles.example\"]').length")
                .toInt(),
            0);
  m_host->grab().save(QStringLiteral(TARVIK_BINARY_DIR "/map-osm-mbtiles.png"));

  const QString folder = m_dir.filePath("tiles");
  WriteTileFolder(folder);
  s = LoadTiles((folder + "/{z}/{x}/{y}.png").toStdString(), kFolderColour);
  EXPECT_EQ(Json(s["tileZooms"]), "[3]");
  EXPECT_TRUE(s["attribution"].toString().contains("OpenStreetMap")) << Json(s).toStdString();

  // A file that cannot be read: the page says so and shows the track without tiles.
  Run("path_plot(1.000000,2.000000)");
  ASSERT_TRUE(
      m_settings->SaveOsmTileUrl("mbtiles:" + m_dir.filePath("missing.mbtiles").toStdString()));
  Load(CBaseHtmlMap::kOsmMap);
  s = State();
  EXPECT_EQ(s["notice"].toString().toStdString(), LoadLangString(361));
  EXPECT_EQ(s["tiles"], QVariant());
}

// Online tiles name the program, and a tile seen once comes from the
// disk cache when the server is gone.
TEST_F(MapOfflineTest, OnlineTilesNameTheProgramAndShowFromTheCacheWhenTheServerIsGone) {
  QList<QByteArray> heads;
  auto server = std::make_unique<HttpServer>([&](const QByteArray& head) {
    if (!RequestPath(head).startsWith("/cached/"))
      return HttpServer::Response(404, "text/plain", "");
    heads << head;
    return HttpServer::Response(200, "image/png", SolidPng(kFolderColour),
                                "Cache-Control: public, max-age=604800\r\n");
  });
  LoadTiles((server->Base() + "/cached/{z}/{x}/{y}.png").toStdString(), kFolderColour);
  ASSERT_FALSE(heads.isEmpty());
  auto header = [](const QByteArray& head, const QByteArray& name) {
    for (const QByteArray& line : head.split('\n'))
      if (line.toLower().startsWith(name + ":")) return line.mid(name.size() + 1).trimmed();
    return QByteArray();
  };
  for (const QByteArray& head : heads) {
    EXPECT_TRUE(QString::fromLatin1(header(head, "user-agent"))
                    .contains(QRegularExpression(QStringLiteral("TarvikPlayer/\\d+\\.\\d+"))))
        << head.toStdString();
    // The engine sends no Referer from a page that is not on the web, and cancels a request
    // carrying one that does not belong to its page: none is made up.
    EXPECT_EQ(header(head, "referer"), "") << head.toStdString();
  }
  const int requests = heads.size();

  // No server any more: the same view comes from the cache.
  server.reset();
  Load(CBaseHtmlMap::kOsmMap);
  QVariantMap s = WaitState([](const QVariantMap& s) { return s["tilesLoaded"].toInt() >= 1; });
  EXPECT_GE(s["tilesLoaded"].toInt(), 1) << Json(s).toStdString();
  EXPECT_EQ(s["tileErrors"].toInt(), 0);
  EXPECT_EQ(heads.size(), requests);
}

TEST(TileSources, OnlyTheConfiguredFileOrFolderIsReachable) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("tiles");
  WriteTileFolder(folder);
  QFile secret(dir.filePath("secret.png"));
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write(SolidPng(Qt::red));
  secret.close();
  // A tile that is a link out of the folder, and one that stays inside it.
  QFile::remove(folder + "/3/0/0.png");
  ASSERT_TRUE(QFile::link(dir.filePath("secret.png"), folder + "/3/0/0.png"));
  QFile::remove(folder + "/3/0/1.png");
  ASSERT_TRUE(QFile::link(folder + "/3/0/2.png", folder + "/3/0/1.png"));

  TileSource source;
  ASSERT_EQ(ParseTileSource((folder + "/{z}/{x}/{y}.png").toStdString(), source),
            TileUrlProblem::kNone);
  QString error;
  std::shared_ptr<CTileStore> store = CTileStore::Open(source, error);
  ASSERT_TRUE(store) << error.toStdString();
  EXPECT_EQ(store->MinZoom(), 1);
  EXPECT_EQ(store->MaxZoom(), 3);
  QByteArray data, type;
  EXPECT_FALSE(store->Tile(3, 0, 0, data, type));
  EXPECT_TRUE(store->Tile(3, 0, 1, data, type));
  EXPECT_EQ(type, "image/png");
  CMapSchemeHandler::SetTileStore(store);

  const struct {
    const char* address;
    bool found;
  } cases[] = {
      {"tarvik://map/tiles/2/1/1", true},
      {"tarvik://map/tiles/3/7/7", true},
      {"tarvik://map/tiles/2/1/1.png", false},
      {"tarvik://map/tiles/0/0/0", false},  // below the folder's zoom range
      {"tarvik://map/tiles/4/0/0", false},  // beyond it
      {"tarvik://map/tiles/2/4/0", false},  // outside the world
      {"tarvik://map/tiles/2/-1/0", false},
      {"tarvik://map/tiles/../../secret.png", false},
      {"tarvik://map/tiles/3/0/%2e%2e%2f%2e%2e%2fsecret", false},
      {"tarvik://map/tiles//"
       "etc/passwd",
       false},
      {"tarvik://map/tiles/3/0/0", false},  // the link out of the folder
      {"tarvik://map/tiles/3/0/1", true},   // the link inside it
      {"tarvik://elsewhere/tiles/2/1/1", false},
  };
  for (const auto& c : cases) {
    MapSchemeReply reply = CMapSchemeHandler::Resolve(QUrl(QString::fromLatin1(c.address)));
    EXPECT_EQ(reply.found, c.found) << c.address;
    if (reply.found) EXPECT_EQ(reply.mimeType, "image/png") << c.address;
  }
  CMapSchemeHandler::SetTileStore(nullptr);
  EXPECT_FALSE(CMapSchemeHandler::Resolve(QUrl("tarvik://map/tiles/2/1/1")).found);
}

// An MBTiles file made by a script of SQL statements; "@TILE@" stands for one real PNG tile.
void WriteDatabase(const QString& path, const QByteArray& script) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
  const QByteArray tile = "x'" + SolidPng(kMbtilesColour).toHex() + "'";
  char* message = nullptr;
  ASSERT_EQ(sqlite3_exec(db, QByteArray(script).replace("@TILE@", tile).constData(), nullptr,
                         nullptr, &message),
            SQLITE_OK)
      << (message ? message : "");
  sqlite3_close(db);
}

// The plain tables of a small MBTiles file, zoom levels 0..1, without a zoom range in the
// metadata; a script appends what makes it hostile.
const char kPlainTables[] =
    "CREATE TABLE t (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);"
    "CREATE UNIQUE INDEX t_index ON t (zoom_level, tile_column, tile_row);"
    "INSERT INTO t VALUES (0, 0, 0, @TILE@), (1, 0, 0, @TILE@), (1, 1, 1, @TILE@);";
// A query that never ends.
const char kEndless[] =
    "(WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
    "SELECT count(*) FROM r)";

// Runs call on another thread and waits for it with a generous bound: a store that never
// answers must fail the test, not hang it.
template <typename Call>
auto Bounded(Call call) {
  auto future = std::async(std::launch::async, call);
  if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "no answer after 60 s";
    std::fflush(nullptr);
    std::_Exit(1);  // the thread cannot be stopped
  }
  return future.get();
}

std::shared_ptr<CTileStore> OpenMBTiles(const QString& path, QString& error,
                                        CTileStore::OpenFailure& failure) {
  TileSource source;
  EXPECT_EQ(ParseTileSource("mbtiles:" + path.toStdString(), source), TileUrlProblem::kNone);
  return Bounded(
      [&] { return std::shared_ptr<CTileStore>(CTileStore::Open(source, error, &failure)); });
}

TEST(HostileMBTiles, AFileThatCannotAnswerInTimeIsRefusedWithTheReason) {
  QTemporaryDir dir;
  const QByteArray endless(kEndless);
  const struct {
    const char* name;
    QByteArray script;
    bool opens;  // the file opens, and the tile at 1/1/0 is the one that never ends
  } cases[] = {
      {"endless metadata",
       "CREATE VIEW metadata AS SELECT 'name' AS name, " + endless +
           " AS value;"
           "CREATE VIEW tiles AS SELECT * FROM t;",
       false},
      {"endless tiles",
       "CREATE TABLE metadata (name TEXT, value TEXT);"
       "CREATE VIEW tiles AS SELECT zoom_level, tile_column, tile_row, tile_data FROM t WHERE " +
           endless + " > 0;",
       false},
      {"endless zoom range",
       "CREATE TABLE metadata (name TEXT, value TEXT);"
       "CREATE VIEW tiles AS SELECT zoom_level + (" +
           endless + " * 0) AS zoom_level, tile_column, tile_row, tile_data FROM t;",
       false},
      {"one endless tile",
       "CREATE TABLE metadata (name TEXT, value TEXT);"
       "INSERT INTO metadata VALUES ('minzoom', '0'), ('maxzoom', '1');"
       "CREATE VIEW tiles AS SELECT zoom_level, tile_column, tile_row, CASE WHEN zoom_level = 1 "
       "AND tile_row = 1 THEN " +
           endless + " ELSE tile_data END AS tile_data FROM t;",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromLatin1(c.name) + ".mbtiles");
    WriteDatabase(path, kPlainTables + c.script);
    QString error;
    CTileStore::OpenFailure failure;
    std::shared_ptr<CTileStore> store = OpenMBTiles(path, error, failure);
    if (!c.opens) {
      EXPECT_FALSE(store);
      EXPECT_EQ(failure, CTileStore::OpenFailure::kNoAnswer) << error.toStdString();
      EXPECT_TRUE(error.contains("did not answer within")) << error.toStdString();
      continue;
    }
    ASSERT_TRUE(store) << error.toStdString();
    QByteArray data, type;
    // Row 1 from the south is y 0 from the north at zoom 1.
    EXPECT_FALSE(Bounded([&] { return store->Tile(1, 1, 0, data, type); }));
    EXPECT_TRUE(store->Failure().contains("did not answer a tile query"))
        << store->Failure().toStdString();
    // Once a file has not answered, it is not asked again.
    EXPECT_FALSE(Bounded([&] { return store->Tile(0, 0, 0, data, type); }));
  }
}

TEST(HostileMBTiles, HugeTilesAreRefusedBeforeTheyAreRead) {
  QTemporaryDir dir;
  const int huge = 40 * 1024 * 1024;
  const struct {
    const char* name;
    QByteArray script;
  } cases[] = {
      {"stored",
       "CREATE TABLE tiles AS SELECT * FROM t;"
       "UPDATE tiles SET tile_data = zeroblob(" +
           QByteArray::number(huge) + ") WHERE zoom_level = 1 AND tile_column = 0;"},
      {"made by a view",
       "CREATE VIEW tiles AS SELECT zoom_level, tile_column, tile_row, "
       "CASE WHEN zoom_level = 1 AND tile_column = 0 THEN zeroblob(" +
           QByteArray::number(huge) + ") ELSE tile_data END AS tile_data FROM t;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromLatin1(c.name) + ".mbtiles");
    WriteDatabase(path, kPlainTables + c.script);
    QString error;
    CTileStore::OpenFailure failure;
    std::shared_ptr<CTileStore> store = OpenMBTiles(path, error, failure);
    ASSERT_TRUE(store) << error.toStdString();
    QByteArray data, type;
    sqlite3_int64 used = 0, peak = 0;
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &peak, 1);  // the peak starts again
    EXPECT_FALSE(store->Tile(1, 0, 1, data, type));
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &peak, 0);
    ASSERT_GT(used, 0) << "the engine keeps no account of its memory";
    EXPECT_LT(peak - used, 4 * 1024 * 1024) << "the engine's peak rose by " << peak - used;
    // The small tiles beside it are served.
    EXPECT_TRUE(store->Tile(1, 1, 0, data, type));
    EXPECT_EQ(type, "image/png");
  }
}

TEST(HostileMBTiles, ZoomLevelsAreReadWholeAndAbsurdOnesIgnored) {
  QTemporaryDir dir;
  const struct {
    const char* name;
    const char* script;
  } cases[] = {
      {"level 2^63-1", "INSERT INTO t VALUES (9223372036854775807, 0, 0, x'00');"},
      {"level 2^32", "INSERT INTO t VALUES (4294967296, 0, 0, x'00');"},
      {"negative and fractional levels",
       "INSERT INTO t VALUES (-9223372036854775808, 0, 0, x'00'), (-3, 0, 0, x'00'),"
       " (0.5, 0, 0, x'00');"},
      {"absurd metadata",
       "INSERT INTO metadata VALUES ('minzoom', '-1'), ('maxzoom', '9223372036854775807');"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromLatin1(c.name) + ".mbtiles");
    WriteDatabase(path, QByteArray(kPlainTables) +
                            "CREATE TABLE metadata (name TEXT, value TEXT);"
                            "CREATE VIEW tiles AS SELECT * FROM t;" +
                            c.script);
    QString error;
    CTileStore::OpenFailure failure;
    std::shared_ptr<CTileStore> store = OpenMBTiles(path, error, failure);
    ASSERT_TRUE(store) << error.toStdString();
    EXPECT_EQ(store->MinZoom(), 0);
    EXPECT_EQ(store->MaxZoom(), 1);
  }
}

// A file a writer holds locked is waited for a moment, then its tile is not served; the tile
// comes once the writer lets go, without opening the file again.
TEST(HostileMBTiles, ATileOfALockedFileComesOnceTheLockIsGone) {
  QTemporaryDir dir;
  const QString path = dir.filePath("locked.mbtiles");
  WriteDatabase(path, QByteArray(kPlainTables) + "CREATE VIEW tiles AS SELECT * FROM t;");
  QString error;
  CTileStore::OpenFailure failure;
  std::shared_ptr<CTileStore> store = OpenMBTiles(path, error, failure);
  ASSERT_TRUE(store) << error.toStdString();
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE; INSERT INTO t VALUES (1, 0, 1, x'00');", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  QByteArray data, type;
  EXPECT_FALSE(Bounded([&] { return store->Tile(0, 0, 0, data, type); }));
  EXPECT_EQ(store->Failure(), "");
  ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(writer);
  EXPECT_TRUE(store->Tile(0, 0, 0, data, type));
}

// A WAL-mode file on a medium nothing can be written to: a read-only bind mount when the tests
// may mount (the check then runs again inside its own mount namespace), a folder without
// write permission otherwise.
TEST(HostileMBTiles, AWalFileOnAReadOnlyMediumIsRead) {
  if (const QByteArray inside = qgetenv("TARVIK_TEST_READONLY_MBTILES"); !inside.isEmpty()) {
    const QString path = QString::fromUtf8(inside);
    ASSERT_NE(::access(QFileInfo(path).absolutePath().toUtf8().constData(), W_OK), 0)
        << "the medium is writable";
    QString error;
    CTileStore::OpenFailure failure;
    std::shared_ptr<CTileStore> store = OpenMBTiles(path, error, failure);
    ASSERT_TRUE(store) << error.toStdString();
    EXPECT_TRUE(store->IsImmutable());
    QByteArray data, type;
    EXPECT_TRUE(store->Tile(1, 1, 0, data, type));
    EXPECT_EQ(store->MaxZoom(), 1);
    return;
  }
  QTemporaryDir dir;
  const QString medium = dir.filePath("medium");
  ASSERT_TRUE(QDir().mkpath(medium));
  const QString path = medium + "/wal.mbtiles";
  WriteDatabase(path, "PRAGMA journal_mode=WAL;" + QByteArray(kPlainTables) +
                          "CREATE VIEW tiles AS SELECT * FROM t;");
  ASSERT_FALSE(QFile::exists(path + "-wal"));
  if (::geteuid() == 0) {
    QProcess inner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVIK_TEST_READONLY_MBTILES", path);
    inner.setProcessEnvironment(env);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    inner.start("unshare",
                {"-m", "--propagation", "private", "sh", "-c",
                 "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && exec \"$2\" "
                 "--gtest_filter=HostileMBTiles.AWalFileOnAReadOnlyMediumIsRead",
                 "sh", medium, QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(inner.waitForFinished(120000));
    const QString said = QString::fromUtf8(inner.readAll());
    EXPECT_EQ(inner.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("[  PASSED  ] 1 test")) << said.toStdString();
    return;
  }
  ASSERT_EQ(::chmod(medium.toUtf8().constData(), 0555), 0);
  QString error;
  CTileStore::OpenFailure failure;
  std::shared_ptr<CTileStore> store = OpenMBTiles(path, error, failure);
  ::chmod(medium.toUtf8().constData(), 0755);
  ASSERT_TRUE(store) << error.toStdString();
  QByteArray data, type;
  EXPECT_TRUE(store->Tile(1, 1, 0, data, type));
}

// The window's side: the page comes up whatever the file does, says why there are no tiles and
// takes the track; a locked file's tiles come once the writer lets go.
TEST_F(MapOfflineTest, AHostileOrLockedFileNeverHoldsUpThePage) {
  const QString endless = m_dir.filePath("endless.mbtiles");
  WriteDatabase(endless, QByteArray(kPlainTables) +
                             "CREATE VIEW metadata AS SELECT 'name' AS "
                             "name, " +
                             kEndless +
                             " AS value;"
                             "CREATE VIEW tiles AS SELECT * FROM t;");
  ASSERT_TRUE(m_settings->SaveOsmTileUrl("mbtiles:" + endless.toStdString()));
  Load(CBaseHtmlMap::kOsmMap);
  QVariantMap s = State();
  EXPECT_EQ(s["notice"].toString().toStdString(), LoadLangString(361) + " " + LoadLangString(371));
  Run("path_plot(22.500000,114.000000)");
  EXPECT_EQ(WaitState([](const QVariantMap& s) { return s["pathCount"].toInt() == 1; })["pathCount"]
                .toInt(),
            1);

  // A file that answers at first and then stops: the page says so when it happens.
  const QString later = m_dir.filePath("later.mbtiles");
  WriteDatabase(later, QByteArray(kPlainTables) +
                           "CREATE TABLE metadata (name TEXT, value TEXT);"
                           "INSERT INTO metadata VALUES ('minzoom', '0'), ('maxzoom', '1');"
                           "CREATE VIEW tiles AS SELECT zoom_level, tile_column, tile_row, CASE "
                           "WHEN zoom_level = 1 THEN " +
                           kEndless + " ELSE tile_data END AS tile_data FROM t;");
  ASSERT_TRUE(m_settings->SaveOsmTileUrl("mbtiles:" + later.toStdString()));
  Load(CBaseHtmlMap::kOsmMap);
  s = WaitState([](const QVariantMap& s) { return !s["notice"].toString().isEmpty(); });
  EXPECT_EQ(s["notice"].toString().toStdString(), LoadLangString(361) + " " + LoadLangString(371));

  const QString locked = m_dir.filePath("locked.mbtiles");
  WriteMBTiles(locked, "Locked Tiles");
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(locked.toUtf8().constData(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE; DELETE FROM tiles WHERE zoom_level = 9;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  ASSERT_TRUE(m_settings->SaveOsmTileUrl("mbtiles:" + locked.toStdString()));
  Load(CBaseHtmlMap::kOsmMap);
  EXPECT_EQ(State()["notice"].toString().toStdString(),
            LoadLangString(361) + " " + LoadLangString(372));
  ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(writer);
  s = WaitState([](const QVariantMap& s) { return s["tilesLoaded"].toInt() >= 1; });
  EXPECT_GE(s["tilesLoaded"].toInt(), 1) << Json(s).toStdString();
  EXPECT_TRUE(s["attribution"].toString().contains("Locked Tiles")) << Json(s).toStdString();
}

TEST(TileSources, SettingsValuesAreSortedOrRefused) {
  const struct {
    std::string text;
    TileUrlProblem problem;
    TileSourceKind kind;
  } cases[] = {
      {"https://{s}.tile.example/{z}/{x}/{y}{r}.png", TileUrlProblem::kNone,
       TileSourceKind::kOnline},
      {"https://tile.example/{z}/{x}/{y}.png?key={apikey}", TileUrlProblem::kUnknownPlaceholder,
       TileSourceKind::kNone},
      {"https:///{z}/{x}/{y}.png", TileUrlProblem::kNotAddress, TileSourceKind::kNone},
      {"mbtiles:/maps/region.mbtiles", TileUrlProblem::kNone, TileSourceKind::kMBTiles},
      {"mbtiles:/maps/my maps/region.mbtiles", TileUrlProblem::kNone, TileSourceKind::kMBTiles},
      {"mbtiles:maps/region.mbtiles", TileUrlProblem::kBadPath, TileSourceKind::kNone},
      {"mbtiles:/maps/../etc/region.mbtiles", TileUrlProblem::kBadPath, TileSourceKind::kNone},
      {"/maps/tiles/{z}/{x}/{y}.png", TileUrlProblem::kNone, TileSourceKind::kFolder},
      {"/maps/../tiles/{z}/{x}/{y}.png", TileUrlProblem::kBadPath, TileSourceKind::kNone},
      {"/maps/./tiles/{z}/{x}/{y}.png", TileUrlProblem::kBadPath, TileSourceKind::kNone},
      {"/maps/tiles/{z}/{x}.png", TileUrlProblem::kBadPath, TileSourceKind::kNone},
      {"/maps/tiles/{z}/{x}/{y}/{s}.png", TileUrlProblem::kUnknownPlaceholder,
       TileSourceKind::kNone},
      {"/maps/tiles/{z}/{x}/{y}.png\n", TileUrlProblem::kBadPath, TileSourceKind::kNone},
      {"file:///maps/{z}/{x}/{y}.png", TileUrlProblem::kNotAddress, TileSourceKind::kNone},
      {"tiles/{z}/{x}/{y}.png", TileUrlProblem::kNotAddress, TileSourceKind::kNone},
      {"/maps/" + std::string(1020, 't') + "/{z}/{x}/{y}", TileUrlProblem::kTooLong,
       TileSourceKind::kNone},
      {"", TileUrlProblem::kNone, TileSourceKind::kNone},
  };
  for (const auto& c : cases) {
    TileSource source;
    EXPECT_EQ(ParseTileSource(c.text, source), c.problem) << c.text;
    EXPECT_EQ(source.kind, c.kind) << c.text;
  }
}

}  // namespace
