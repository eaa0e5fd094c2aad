/*
 * Serves single map tiles from an SQLite file or a folder tree. Open runs the loader for the
 * source kind, which sets either m_tileQuery or m_folder, and Tile picks its path by which one is
 * set. The loaders also settle the zoom range that Tile checks first. Both paths end in the same
 * test of the image's first bytes. The connection is opened without SQLite's own locking and all
 * calls share one prepared statement, so a store must not be used by two threads at once.
 */
#include "map/tilestore.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocumentFragment>

#include "core/trace.h"

namespace {

// A larger tile is treated as absent, which bounds the memory one request can take.
constexpr qint64 kMaxTileBytes = 4 * 1024 * 1024;

// zoom is written only on success, so a bad value leaves the caller's default in place.
bool ParseZoom(const QString& text, int& zoom) {
  bool ok = false;
  int value = text.trimmed().toInt(&ok);
  if (!ok || value < 0 || value > CTileStore::kMaxZoom) return false;
  zoom = value;
  return true;
}

// The attribution as the user should read it: MBTiles files often carry it as HTML links, and
// the page shows it as text only.
QString PlainAttribution(const QString& text) {
  QString plain = QTextDocumentFragment::fromHtml(text).toPlainText();
  plain.remove(QChar::ObjectReplacementCharacter);  // what an image leaves behind
  return plain.simplified().left(300);
}

}  // namespace

QByteArray TileMimeType(const QByteArray& data) {
  if (data.startsWith("\x89PNG\r\n\x1a\n")) return "image/png";
  if (data.startsWith("\xff\xd8\xff")) return "image/jpeg";
  // In a RIFF file bytes 4 to 7 hold a length that varies, so only "RIFF" and the "WEBP" at offset
  // 8 are compared.
  if (data.size() >= 12 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP") return "image/webp";
  return QByteArray();
}

CTileStore::~CTileStore() {
  // The statement goes first: sqlite3_close refuses to close a connection that still has one.
  if (m_tileQuery) sqlite3_finalize(m_tileQuery);
  if (m_db) sqlite3_close(m_db);
}

std::unique_ptr<CTileStore> CTileStore::Open(const TileSource& source, QString& error) {
  auto store = std::make_unique<CTileStore>();
  bool ok = false;
  if (source.kind == TileSourceKind::kMBTiles) {
    ok = store->OpenMBTiles(source.value, error);
  } else if (source.kind == TileSourceKind::kFolder) {
    ok = store->OpenFolder(source.value, error);
  } else {
    error = QStringLiteral("not an offline tile source");
  }
  // Dropping the store here also closes a database that was opened before a later check failed.
  if (!ok) return nullptr;
  store->m_kind = source.kind;
  return store;
}

bool CTileStore::OpenMBTiles(const std::string& path, QString& error) {
  QFileInfo info(QString::fromStdString(path));
  if (!info.isFile()) {
    error = QStringLiteral("%1 is not a file").arg(info.filePath());
    return false;
  }
  // Read-only, never created, no URI tricks in the name.
  if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    // sqlite3_open_v2 normally leaves a handle even when it fails, so the message can be read from
    // it; the destructor closes it.
    error = QStringLiteral("%1 cannot be opened: %2").arg(info.filePath(), sqlite3_errmsg(m_db));
    return false;
  }
  // Preparing the query doubles as the format check: it fails when the file is no database or
  // lacks a tiles table with these columns.
  if (sqlite3_prepare_v2(m_db,
                         "SELECT tile_data FROM tiles WHERE zoom_level=?1 AND tile_column=?2 AND "
                         "tile_row=?3",
                         -1, &m_tileQuery, nullptr) != SQLITE_OK) {
    error =
        QStringLiteral("%1 is not an MBTiles file: %2").arg(info.filePath(), sqlite3_errmsg(m_db));
    return false;
  }
  bool haveMin = false, haveMax = false;
  QString format;
  sqlite3_stmt* meta = nullptr;
  // The metadata table is optional. Without it prepare fails, meta stays null, and finalizing null
  // does nothing.
  if (sqlite3_prepare_v2(m_db, "SELECT name, value FROM metadata", -1, &meta, nullptr) ==
      SQLITE_OK) {
    while (sqlite3_step(meta) == SQLITE_ROW) {
      auto text = [meta](int column) {
        const unsigned char* value = sqlite3_column_text(meta, column);
        return value ? QString::fromUtf8(reinterpret_cast<const char*>(value)) : QString();
      };
      QString name = text(0), value = text(1);
      if (name == QLatin1String("minzoom")) haveMin = ParseZoom(value, m_minZoom);
      if (name == QLatin1String("maxzoom")) haveMax = ParseZoom(value, m_maxZoom);
      if (name == QLatin1String("attribution")) m_attribution = PlainAttribution(value);
      if (name == QLatin1String("format")) format = value.trimmed().toLower();
    }
  }
  sqlite3_finalize(meta);
  // A missing format is accepted, since Tile judges each image by its bytes anyway.
  if (!format.isEmpty() && format != QLatin1String("png") && format != QLatin1String("jpg") &&
      format != QLatin1String("jpeg") && format != QLatin1String("webp")) {
    error = QStringLiteral("%1 holds %2 tiles; the map shows raster (PNG, JPEG) tiles only")
                .arg(info.filePath(), format.left(20));
    return false;
  }
  // Fills in only the limit the metadata did not give. MIN and MAX over an empty table return one
  // row of NULLs, hence the type test; the defaults 0 and 19 then stay.
  if (!haveMin || !haveMax) {
    sqlite3_stmt* range = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT MIN(zoom_level), MAX(zoom_level) FROM tiles", -1, &range,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(range) == SQLITE_ROW && sqlite3_column_type(range, 0) != SQLITE_NULL) {
      if (!haveMin) m_minZoom = std::clamp(sqlite3_column_int(range, 0), 0, kMaxZoom);
      if (!haveMax) m_maxZoom = std::clamp(sqlite3_column_int(range, 1), 0, kMaxZoom);
    }
    sqlite3_finalize(range);
  }
  // Keeps MinZoom() <= MaxZoom() even when the metadata has them reversed; otherwise Tile would
  // refuse every zoom.
  if (m_minZoom > m_maxZoom) std::swap(m_minZoom, m_maxZoom);
  return true;
}

bool CTileStore::OpenFolder(const std::string& templ, QString& error) {
  std::string folder, relative;
  if (!SplitFolderTemplate(templ, folder, relative)) {
    error = QStringLiteral("not a tile folder template");
    return false;
  }
  QFileInfo info(QString::fromStdString(folder));
  if (!info.isDir()) {
    error = QStringLiteral("%1 is not a folder").arg(info.filePath());
    return false;
  }
  // Links are resolved here because Tile compares resolved file paths with this prefix.
  m_folder = info.canonicalFilePath();
  m_relative = QString::fromStdString(relative);
  // With the zoom as the first folder level, the levels present are the zoom range.
  if (m_relative.startsWith(QLatin1String("{z}/"))) {
    // Both start outside the valid range, so high stays -1 when no level is found and the defaults
    // remain. Folders "3", "5" and "10" give 3..10; the gap at 4 is not recorded and shows up as
    // missing files.
    int low = kMaxZoom + 1, high = -1;
    for (const QString& name : QDir(m_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      int zoom;
      if (name.size() > 2 || !ParseZoom(name, zoom)) continue;
      low = std::min(low, zoom);
      high = std::max(high, zoom);
    }
    if (high >= 0) {
      m_minZoom = low;
      m_maxZoom = high;
    }
  }
  return true;
}

bool CTileStore::Tile(int z, int x, int y, QByteArray& data, QByteArray& mimeType) {
  data.clear();
  mimeType.clear();
  if (z < m_minZoom || z > m_maxZoom || z < 0 || z > kMaxZoom) return false;
  // A zoom level has 2^z tiles a side: zoom 3 allows x and y from 0 to 7.
  const qint64 side = qint64(1) << z;
  if (x < 0 || y < 0 || x >= side || y >= side) return false;
  if (m_tileQuery) {
    // Parameters can be bound only to a statement that has been reset.
    sqlite3_reset(m_tileQuery);
    sqlite3_bind_int(m_tileQuery, 1, z);
    sqlite3_bind_int(m_tileQuery, 2, x);
    // At zoom 3 the map's y = 2 is row 8 - 1 - 2 = 5.
    sqlite3_bind_int64(m_tileQuery, 3, side - 1 - y);  // rows count from the south
    if (sqlite3_step(m_tileQuery) == SQLITE_ROW) {
      const void* blob = sqlite3_column_blob(m_tileQuery, 0);
      int size = sqlite3_column_bytes(m_tileQuery, 0);
      // The blob belongs to SQLite and is valid only until the reset below, so the bytes are
      // copied first.
      if (blob && size > 0 && size <= kMaxTileBytes)
        data = QByteArray(static_cast<const char*>(blob), size);
    }
    sqlite3_reset(m_tileQuery);
  } else if (!m_folder.isEmpty()) {
    QString name = m_relative;
    // The inserted numbers hold no braces, so the replacements cannot disturb each other.
    // "{z}/{x}/{y}.png" for 3/4/2 gives "3/4/2.png"; y is not flipped here.
    name.replace(QLatin1String("{z}"), QString::number(z))
        .replace(QLatin1String("{x}"), QString::number(x))
        .replace(QLatin1String("{y}"), QString::number(y));
    QFileInfo info(m_folder + QLatin1Char('/') + name);
    // A link may stay inside the folder; one leading out of it is refused.
    const QString real = info.canonicalFilePath();
    // The path is empty when the file does not exist. The added "/" keeps a sibling such as
    // "tiles2" from passing as part of "tiles".
    if (real.isEmpty() || !real.startsWith(m_folder + QLatin1Char('/'))) {
      if (info.isSymLink())
        TRACE("map: tile %d/%d/%d leads out of the tile folder; refused\n", z, x, y);
      return false;
    }
    QFile file(real);
    if (!QFileInfo(real).isFile() || file.size() > kMaxTileBytes || !file.open(QIODevice::ReadOnly))
      return false;
    data = file.readAll();
  }
  // Empty or unrecognized data has no type, so both count as no tile, and true always comes with
  // data and a type.
  mimeType = TileMimeType(data);
  if (mimeType.isEmpty()) data.clear();
  return !data.isEmpty();
}
