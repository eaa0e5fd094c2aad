// SPDX-License-Identifier: GPL-3.0-or-later
// Serves the map pages, Debian's Leaflet files and the offline tiles on the map scheme. Only the
// names of a fixed list are served, and tiles by three whole numbers; no text of a requested
// address ever reaches the file system.
#pragma once

#include <QByteArray>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>
#include <functional>
#include <memory>

class CTileStore;

// What one address of the map scheme yields.
struct MapSchemeReply {
  bool found = false;
  QByteArray mimeType;
  QByteArray body;
};

class CMapSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  explicit CMapSchemeHandler(QObject* parent = nullptr);
  // Waits for the tile queries still running (each has its time budget).
  ~CMapSchemeHandler() override;

  // Where Leaflet's files are read from for every handler; Debian's libjs-leaflet folder
  // unless changed (the tests point it at an empty folder).
  static void SetLeafletDirectory(const QString& dir);
  static QString LeafletDirectory();

  // The offline tiles served as "tarvik://map/tiles/<z>/<x>/<y>" (whole numbers only); none when
  // null. A store replaced is cancelled: a query of it still running stops at once.
  static void SetTileStore(std::shared_ptr<CTileStore> store);
  // Called on the user-interface thread once the current offline tiles stop answering (the
  // store's Failure() says why); none when null.
  static void SetTileFailureHook(std::function<void()> hook);

  // The reply for a "tarvik://map/..." address; found false for anything not on the list.
  static MapSchemeReply Resolve(const QUrl& url);

  // Pages and Leaflet's files are answered at once; tiles are looked up on a worker thread and
  // answered when found, so a slow tile file never holds up the window.
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  QThreadPool m_tilePool;
};
