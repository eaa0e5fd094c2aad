// The offline tiles of the OpenStreetMap page: an MBTiles file (raster PNG/JPEG/WebP tiles in
// SQLite) or a folder of tile files. The store answers whole-number tile coordinates only; no
// text from the page ever becomes part of a path or a query.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "core/settings/tilesource.h"

struct sqlite3;
struct sqlite3_stmt;

class CTileStore {
 public:
  static constexpr int kMaxZoom = 24;

  CTileStore() = default;
  ~CTileStore();
  CTileStore(const CTileStore&) = delete;
  CTileStore& operator=(const CTileStore&) = delete;

  // Opens an MBTiles file or a tile folder; null, with the reason in error, when it cannot be
  // read (missing, not a tile set, a folder that is a link, ...).
  static std::unique_ptr<CTileStore> Open(const TileSource& source, QString& error);

  // The tile at z/x/y (y counted from the north, as the map asks); false when there is none,
  // when the coordinates lie outside the world or the zoom range, or when the tile file would
  // lie outside the folder (a link out of it).
  bool Tile(int z, int x, int y, QByteArray& data, QByteArray& mimeType);

  int MinZoom() const { return m_minZoom; }
  int MaxZoom() const { return m_maxZoom; }
  // The tile set's own attribution (plain text), empty when it has none.
  QString Attribution() const { return m_attribution; }
  TileSourceKind Kind() const { return m_kind; }

 private:
  bool OpenMBTiles(const std::string& path, QString& error);
  bool OpenFolder(const std::string& templ, QString& error);

  TileSourceKind m_kind = TileSourceKind::kNone;
  int m_minZoom = 0;
  int m_maxZoom = 19;
  QString m_attribution;
  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_tileQuery = nullptr;
  QString m_folder;    // canonical folder of the tile files, without a trailing "/"
  QString m_relative;  // the template below it
};

// The type of a tile image from its first bytes; empty when it is none of PNG, JPEG or WebP.
QByteArray TileMimeType(const QByteArray& data);
