// SPDX-License-Identifier: GPL-3.0-or-later
// The offline tiles of the OpenStreetMap page: an MBTiles file (raster PNG/JPEG/WebP tiles in
// SQLite) or a folder of tile files. The store answers whole-number tile coordinates only; no
// text from the page ever becomes part of a path or a query.
//
// Every query of an MBTiles file has a time budget: a file that cannot answer in it (a view that
// never ends, a lock that is never released) is refused with the reason, never waited for. Open
// and Tile may be called from any thread; the queries of one store run one at a time.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "core/settings/tilesource.h"

struct sqlite3;
struct sqlite3_stmt;

class CTileStore {
 public:
  static constexpr int kMaxZoom = 24;
  // The largest tile served; larger ones are refused before they are read.
  static constexpr int kMaxTileBytes = 4 * 1024 * 1024;
  // Time budgets of opening a file (metadata and zoom range) and of one tile.
  static constexpr std::chrono::milliseconds kOpenBudget{3000};
  static constexpr std::chrono::milliseconds kTileBudget{1000};

  // Why a file could not be opened: it is no tile set, it did not answer in time, or a writer
  // holds it locked (worth trying again).
  enum class OpenFailure { kNone, kUnreadable, kNoAnswer, kLocked };

  CTileStore() = default;
  ~CTileStore();
  CTileStore(const CTileStore&) = delete;
  CTileStore& operator=(const CTileStore&) = delete;

  // Opens an MBTiles file or a tile folder; null, with the reason in error, when it cannot be
  // read (missing, not a tile set, a folder that is a link, no answer in time, ...). failure
  // tells a file locked by a writer (worth trying again) from one that is unreadable.
  static std::unique_ptr<CTileStore> Open(const TileSource& source, QString& error,
                                          OpenFailure* failure = nullptr);

  // The tile at z/x/y (y counted from the north, as the map asks); false when there is none,
  // when the coordinates lie outside the world or the zoom range, when the tile file would
  // lie outside the folder (a link out of it), when it is larger than kMaxTileBytes, or when
  // the file did not answer in time (then Failure() says why, and no later tile is asked for).
  bool Tile(int z, int x, int y, QByteArray& data, QByteArray& mimeType);

  // Empty while the file answers; why it stopped answering otherwise.
  QString Failure() const;
  // Stops a query running on another thread at once; the store answers nothing from then on.
  void Cancel();

  int MinZoom() const { return m_minZoom; }
  int MaxZoom() const { return m_maxZoom; }
  // The tile set's own attribution (plain text), empty when it has none.
  QString Attribution() const { return m_attribution; }
  TileSourceKind Kind() const { return m_kind; }
  // Whether the MBTiles file was opened as unchangeable (read-only medium).
  bool IsImmutable() const { return m_immutable; }

 private:
  bool OpenMBTiles(const std::string& path, QString& error, OpenFailure& failure);
  bool OpenDatabase(const std::string& path, bool immutable, QString& error);
  bool ReadMBTiles(const QString& shown, QString& error, OpenFailure& failure);
  bool OpenFolder(const std::string& templ, QString& error);
  void StartBudget(std::chrono::milliseconds budget);
  static int OnProgress(void* self);

  TileSourceKind m_kind = TileSourceKind::kNone;
  int m_minZoom = 0;
  int m_maxZoom = 19;
  QString m_attribution;
  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_tileQuery = nullptr;
  bool m_immutable = false;
  QString m_name;      // the file as the reasons name it
  QString m_folder;    // canonical folder of the tile files, without a trailing "/"
  QString m_relative;  // the template below it

  mutable std::mutex m_mutex;  // one query at a time; guards m_failure
  QString m_failure;
  std::atomic<bool> m_cancelled{false};
  std::atomic<std::chrono::steady_clock::rep> m_deadline{0};
};

// The type of a tile image from its first bytes; empty when it is none of PNG, JPEG or WebP.
QByteArray TileMimeType(const QByteArray& data);

// The tile an address path of the map scheme asks for: "/tiles/<z>/<x>/<y>" with each number of
// ASCII digits only and of a sane length; false for any other path.
bool ParseTilePath(const QString& path, int& z, int& x, int& y);
