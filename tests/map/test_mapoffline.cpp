// Offline maps on the OpenStreetMap page: an MBTiles file written here with SQLite and a tile
// folder, served through the map scheme only, checked by the tiles the page loaded, the zoom
// levels it asked for, its attribution and a pixel of the rendered map; and the addresses and
// paths that must reach nothing.
#include <sqlite3.h>

#include <QFile>
#include <QRegularExpression>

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
