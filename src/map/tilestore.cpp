// SPDX-License-Identifier: GPL-3.0-or-later
#include "map/tilestore.h"

#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocumentFragment>
#include <QUrl>

#include "core/trace.h"

namespace {

// No text or blob of an MBTiles file is longer than a tile may be (with room for metadata):
// the engine refuses larger values instead of making them.
constexpr int kMaxValueBytes = CTileStore::kMaxTileBytes + 1024 * 1024;
// Virtual-machine steps between looks at the clock.
constexpr int kProgressSteps = 1000;

bool ParseZoom(const QString& text, int& zoom) {
  bool ok = false;
  qlonglong value = text.trimmed().toLongLong(&ok);
  if (!ok || value < 0 || value > CTileStore::kMaxZoom) return false;
  zoom = int(value);
  return true;
}

// The attribution as the user should read it: MBTiles files often carry it as HTML links, and
// the page shows it as text only.
QString PlainAttribution(const QString& text) {
  QString plain = QTextDocumentFragment::fromHtml(text).toPlainText();
  plain.remove(QChar::ObjectReplacementCharacter);  // what an image leaves behind
  return plain.simplified().left(300);
}

// A medium nothing can be written to: a read-only mount, or a folder without write permission
// (where the engine could not make the files a WAL-mode database needs beside it).
bool IsReadOnlyMedium(const QFileInfo& file) {
  struct statvfs fs {};
  if (::statvfs(QFile::encodeName(file.filePath()).constData(), &fs) == 0 &&
      (fs.f_flag & ST_RDONLY))
    return true;
  return ::access(QFile::encodeName(file.absolutePath()).constData(), W_OK) != 0;
}

bool IsBusy(int rc) {
  rc &= 0xff;
  return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

QString Seconds(std::chrono::milliseconds budget) {
  return QString::number(budget.count() / 1000.0, 'g', 3);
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

bool ParseTilePath(const QString& path, int& z, int& x, int& y) {
  static const QLatin1String prefix("/tiles/");
  if (!path.startsWith(prefix)) return false;
  const QStringList parts = path.mid(prefix.size()).split(QLatin1Char('/'));
  if (parts.size() != 3) return false;
  int values[3];
  for (int i = 0; i < 3; ++i) {
    const QString& part = parts[i];
    if (part.isEmpty() || part.size() > 8) return false;
    for (QChar c : part)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    values[i] = part.toInt();
  }
  z = values[0];
  x = values[1];
  y = values[2];
  return true;
}

CTileStore::~CTileStore() {
  std::lock_guard lock(m_mutex);
  if (m_tileQuery) sqlite3_finalize(m_tileQuery);
  if (m_db) sqlite3_close(m_db);
}

std::unique_ptr<CTileStore> CTileStore::Open(const TileSource& source, QString& error,
                                             OpenFailure* failure) {
  auto store = std::make_unique<CTileStore>();
  OpenFailure why = OpenFailure::kUnreadable;
  bool ok = false;
  if (source.kind == TileSourceKind::kMBTiles) {
    ok = store->OpenMBTiles(source.value, error, why);
  } else if (source.kind == TileSourceKind::kFolder) {
    ok = store->OpenFolder(source.value, error);
  } else {
    error = QStringLiteral("not an offline tile source");
  }
  if (failure) *failure = ok ? OpenFailure::kNone : why;
  if (!ok) return nullptr;
  store->m_kind = source.kind;
  return store;
}

QString CTileStore::Failure() const {
  std::lock_guard lock(m_mutex);
  return m_failure;
}

void CTileStore::Cancel() {
  m_cancelled = true;
  // Safe from any thread while the connection is open; it is closed under the lock only.
  if (m_db) sqlite3_interrupt(m_db);
}

int CTileStore::OnProgress(void* self) {
  auto* store = static_cast<CTileStore*>(self);
  return store->m_cancelled ||
         std::chrono::steady_clock::now().time_since_epoch().count() > store->m_deadline;
}

void CTileStore::StartBudget(std::chrono::milliseconds budget) {
  m_deadline = (std::chrono::steady_clock::now() + budget).time_since_epoch().count();
  // A writer's lock is waited for within the same budget, then given up.
  sqlite3_busy_timeout(m_db, int(budget.count()));
}

bool CTileStore::OpenDatabase(const std::string& path, bool immutable, QString& error) {
  if (m_tileQuery) sqlite3_finalize(m_tileQuery);
  if (m_db) sqlite3_close(m_db);
  m_tileQuery = nullptr;
  m_db = nullptr;
  m_immutable = immutable;
  int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
  std::string name = path;
  if (immutable) {
    // Nothing changes the file on a read-only medium: no locks, no WAL files beside it. The
    // address is made here from the path, every byte outside the plain ones encoded.
    name = "file:" + QUrl::toPercentEncoding(QString::fromStdString(path), "/").toStdString() +
           "?immutable=1";
    flags |= SQLITE_OPEN_URI;
  }
  if (sqlite3_open_v2(name.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
    error = QStringLiteral("%1 cannot be opened: %2").arg(m_name, sqlite3_errmsg(m_db));
    return false;
  }
  sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
  sqlite3_progress_handler(m_db, kProgressSteps, &CTileStore::OnProgress, this);
  return true;
}

bool CTileStore::OpenMBTiles(const std::string& path, QString& error, OpenFailure& failure) {
  QFileInfo info(QString::fromStdString(path));
  m_name = info.filePath();
  failure = OpenFailure::kUnreadable;
  if (!info.isFile()) {
    error = QStringLiteral("%1 is not a file").arg(m_name);
    return false;
  }
  std::lock_guard lock(m_mutex);
  const bool readOnly = IsReadOnlyMedium(info);
  if (!OpenDatabase(path, readOnly, error)) return false;
  if (ReadMBTiles(m_name, error, failure)) return true;
  if (readOnly || failure == OpenFailure::kLocked ||
      (sqlite3_errcode(m_db) & 0xff) != SQLITE_CANTOPEN)
    return false;
  // A WAL-mode file whose companion files cannot be made here: read it as unchangeable.
  TRACE("map: %s cannot be opened for reading (%s); opened as unchangeable\n",
        m_name.toUtf8().constData(), error.toUtf8().constData());
  return OpenDatabase(path, true, error) && ReadMBTiles(m_name, error, failure);
}

bool CTileStore::ReadMBTiles(const QString& shown, QString& error, OpenFailure& failure) {
  StartBudget(kOpenBudget);
  failure = OpenFailure::kUnreadable;
  // Why a query stopped, in the words of the reasons.
  auto explain = [&](int rc, const char* what) {
    if (IsBusy(rc)) {
      failure = OpenFailure::kLocked;
      error = QStringLiteral("%1 is locked by another program").arg(shown);
    } else if ((rc & 0xff) == SQLITE_INTERRUPT) {
      failure = OpenFailure::kNoAnswer;
      error = QStringLiteral("%1 did not answer within %2 s (%3)")
                  .arg(shown, Seconds(kOpenBudget), QLatin1String(what));
    } else {
      error = QStringLiteral("%1 is not an MBTiles file: %2").arg(shown, sqlite3_errmsg(m_db));
    }
    return false;
  };
  // The tile's length first: a tile larger than the limit is never read.
  int rc = sqlite3_prepare_v2(m_db,
                              "SELECT length(tile_data), CASE WHEN length(tile_data) <= ?4 THEN "
                              "tile_data END FROM tiles WHERE zoom_level=?1 AND tile_column=?2 "
                              "AND tile_row=?3",
                              -1, &m_tileQuery, nullptr);
  if (rc != SQLITE_OK) return explain(rc, "tiles");

  bool haveMin = false, haveMax = false;
  QString format;
  sqlite3_stmt* meta = nullptr;
  rc = sqlite3_prepare_v2(m_db, "SELECT name, value FROM metadata", -1, &meta, nullptr);
  if (IsBusy(rc) || (rc & 0xff) == SQLITE_INTERRUPT) return explain(rc, "metadata");
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(meta)) == SQLITE_ROW) {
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
    sqlite3_finalize(meta);
    if (IsBusy(rc) || (rc & 0xff) == SQLITE_INTERRUPT) return explain(rc, "metadata");
  }
  if (!format.isEmpty() && format != QLatin1String("png") && format != QLatin1String("jpg") &&
      format != QLatin1String("jpeg") && format != QLatin1String("webp")) {
    error = QStringLiteral("%1 holds %2 tiles; the map shows raster (PNG, JPEG) tiles only")
                .arg(shown, format.left(20));
    return false;
  }
  // The zoom range from the tiles, as whole 64-bit numbers; levels no map has are no part of it.
  // One query each, so both take the index.
  for (bool low : {true, false}) {
    if (low ? haveMin : haveMax) continue;
    sqlite3_stmt* range = nullptr;
    rc = sqlite3_prepare_v2(m_db,
                            low ? "SELECT MIN(zoom_level) FROM tiles WHERE zoom_level BETWEEN 0 "
                                  "AND ?1 AND zoom_level = CAST(zoom_level AS INTEGER)"
                                : "SELECT MAX(zoom_level) FROM tiles WHERE zoom_level BETWEEN 0 "
                                  "AND ?1 AND zoom_level = CAST(zoom_level AS INTEGER)",
                            -1, &range, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_int(range, 1, kMaxZoom);
      rc = sqlite3_step(range);
      if (rc == SQLITE_ROW && sqlite3_column_type(range, 0) != SQLITE_NULL) {
        const sqlite3_int64 zoom = sqlite3_column_int64(range, 0);
        if (zoom >= 0 && zoom <= kMaxZoom) (low ? m_minZoom : m_maxZoom) = int(zoom);
      }
    }
    sqlite3_finalize(range);
    if (IsBusy(rc) || (rc & 0xff) == SQLITE_INTERRUPT) return explain(rc, "zoom levels");
  }
  if (m_minZoom > m_maxZoom) std::swap(m_minZoom, m_maxZoom);
  // One tile query answers in time, or the file is not worth showing.
  sqlite3_reset(m_tileQuery);
  sqlite3_bind_int(m_tileQuery, 1, m_minZoom);
  sqlite3_bind_int(m_tileQuery, 2, 0);
  sqlite3_bind_int(m_tileQuery, 3, 0);
  sqlite3_bind_int(m_tileQuery, 4, kMaxTileBytes);
  rc = sqlite3_step(m_tileQuery);
  sqlite3_reset(m_tileQuery);
  if (IsBusy(rc) || (rc & 0xff) == SQLITE_INTERRUPT) return explain(rc, "tiles");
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
  const qint64 side = qint64(1) << z;
  if (x < 0 || y < 0 || x >= side || y >= side) return false;
  if (m_tileQuery) {
    std::lock_guard lock(m_mutex);
    if (m_cancelled || !m_failure.isEmpty()) return false;
    StartBudget(kTileBudget);
    sqlite3_reset(m_tileQuery);
    sqlite3_bind_int(m_tileQuery, 1, z);
    sqlite3_bind_int(m_tileQuery, 2, x);
    sqlite3_bind_int64(m_tileQuery, 3, side - 1 - y);  // rows count from the south
    sqlite3_bind_int(m_tileQuery, 4, kMaxTileBytes);
    const int rc = sqlite3_step(m_tileQuery);
    if (rc == SQLITE_ROW) {
      const sqlite3_int64 length = sqlite3_column_int64(m_tileQuery, 0);
      const void* blob = sqlite3_column_blob(m_tileQuery, 1);
      int size = sqlite3_column_bytes(m_tileQuery, 1);
      if (length > kMaxTileBytes)
        TRACE("map: tile %d/%d/%d of %s is %lld bytes; not served\n", z, x, y,
              m_name.toUtf8().constData(), static_cast<long long>(length));
      else if (blob && size > 0)
        data = QByteArray(static_cast<const char*>(blob), size);
    } else if ((rc & 0xff) == SQLITE_INTERRUPT && !m_cancelled) {
      m_failure = QStringLiteral("%1 did not answer a tile query within %2 s")
                      .arg(m_name, Seconds(kTileBudget));
      TRACE("map: %s; no more tiles are asked of it\n", m_failure.toUtf8().constData());
    } else if (IsBusy(rc)) {
      TRACE("map: tile %d/%d/%d not served: %s is locked by another program\n", z, x, y,
            m_name.toUtf8().constData());
    } else if (rc != SQLITE_DONE) {
      TRACE("map: tile %d/%d/%d not served: %s\n", z, x, y, sqlite3_errmsg(m_db));
    }
    sqlite3_reset(m_tileQuery);
  } else if (!m_folder.isEmpty()) {
    QString name = m_relative;
    name.replace(QLatin1String("{z}"), QString::number(z))
        .replace(QLatin1String("{x}"), QString::number(x))
        .replace(QLatin1String("{y}"), QString::number(y));
    QFileInfo info(m_folder + QLatin1Char('/') + name);
    // A link may stay inside the folder; one leading out of it is refused.
    const QString real = info.canonicalFilePath();
    if (real.isEmpty() || !real.startsWith(m_folder + QLatin1Char('/'))) {
      if (info.isSymLink())
        TRACE("map: tile %d/%d/%d leads out of the tile folder; refused\n", z, x, y);
      return false;
    }
    QFile file(real);
    if (!QFileInfo(real).isFile() || file.size() > kMaxTileBytes || !file.open(QIODevice::ReadOnly))
      return false;
    data = file.read(kMaxTileBytes + 1);  // a file that grew since is not read whole either
    if (data.size() > kMaxTileBytes) data.clear();
  }
  mimeType = TileMimeType(data);
  if (mimeType.isEmpty()) data.clear();
  return !data.isEmpty();
}
