// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the embedded browser for the map: the URL scheme the map pages are served on,
// the sandbox decision and the map's persistent browser profile.
//
// main() of the program (and of every test that shows a map) does, in this order:
//   PrepareMapEnvironment();            // before the QApplication exists
//   QApplication app(argc, argv);
//   CMapProfileScope mapProfile;        // after the QApplication, before any map
//   ... create the window that owns the CCefHtmlMap ...
// and lets them go in the reverse order: the window (with its map and page) first, then the
// profile scope, then the application. A profile deleted while a page of it lives makes Qt
// WebEngine warn and can crash at exit.
#pragma once

#include <QString>
#include <QUrl>

class QWebEngineProfile;
class CMapSchemeHandler;

// The scheme of the map pages: "tarvik://map/<page>".
inline constexpr const char* kMapScheme = "tarvik";
inline constexpr const char* kMapHost = "map";

// Whether url is one of the map's own addresses ("tarvik://map/..."): the only origin the map's
// main frame may show, and the only one its bridge and statements are given to.
bool IsMapPageUrl(const QUrl& url);

// Registers the map scheme and prepares Qt WebEngine. Chromium's sandbox stays on, except when
// the effective user is root: Qt WebEngine refuses to start as root with it, so then the
// sandbox is switched off here (and a trace line says so). Safe to call more than once.
void PrepareMapEnvironment();

// The map's named, persistent browser profile, with its storage below the XDG data folder
// ("$XDG_DATA_HOME/TarvikPlayer/map") and its cache below the XDG cache folder. The map pages'
// scheme handler is installed on it and downloads are refused. One scope at a time.
class CMapProfileScope {
 public:
  CMapProfileScope();
  ~CMapProfileScope();
  CMapProfileScope(const CMapProfileScope&) = delete;
  CMapProfileScope& operator=(const CMapProfileScope&) = delete;

 private:
  QWebEngineProfile* m_pProfile = nullptr;
};

// The profile of the live CMapProfileScope; without one, Qt WebEngine's default (off-the-record)
// profile, prepared the same way on first use.
QWebEngineProfile* MapProfile();
