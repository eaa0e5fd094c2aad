// SPDX-License-Identifier: GPL-3.0-or-later
#include "map/mapschemehandler.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QUrlQuery>
#include <QWebEngineUrlRequestJob>

#include "core/trace.h"
#include "map/mapenvironment.h"
#include "map/mapstatements.h"
#include "map/tilestore.h"

namespace {

QString g_strLeafletDir = QStringLiteral("/usr/share/javascript/leaflet");
std::shared_ptr<CTileStore> g_tileStore;
std::function<void()> g_tileFailureHook;
std::weak_ptr<CTileStore> g_failureTold;  // the store whose failure the hook has heard of

struct Entry {
  const char* path;    // address path
  const char* source;  // resource path, or file name below the Leaflet folder
  const char* mimeType;
  bool leaflet;
};

constexpr Entry kEntries[] = {
    {"/google.html", ":/map/google.html", "text/html", false},
    {"/china.html", ":/map/china.html", "text/html", false},
    {"/osm.html", ":/map/osm.html", "text/html", false},
    {"/leaflet/leaflet.js", "leaflet.js", "text/javascript", true},
    {"/leaflet/leaflet.css", "leaflet.css", "text/css", true},
    {"/leaflet/images/marker-icon.png", "images/marker-icon.png", "image/png", true},
    {"/leaflet/images/marker-icon-2x.png", "images/marker-icon-2x.png", "image/png", true},
    {"/leaflet/images/marker-shadow.png", "images/marker-shadow.png", "image/png", true},
    {"/leaflet/images/layers.png", "images/layers.png", "image/png", true},
    {"/leaflet/images/layers-2x.png", "images/layers-2x.png", "image/png", true},
};

QByteArray HtmlAttribute(const QString& text) {
  return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;")).toUtf8();
}

// The China page's provider scripts come from the settings, through the page address. Each is
// placed as a script element of the page head, because the provider's map script writes further
// script elements into the document while it is being parsed, which only works there.
QByteArray ProviderScripts(const QUrlQuery& query) {
  QByteArray out;
  for (const char* key : {"script", "converter"}) {
    QString url = query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    if (url.isEmpty()) continue;
    if (!IsHttpUrl(url.toStdString())) {
      TRACE("map: China %s address is not an http(s) address; not loaded\n", key);
      continue;
    }
    out += "<script src=\"" + HtmlAttribute(url) + "\"></script>\n";
  }
  return out;
}

}  // namespace

CMapSchemeHandler::CMapSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {
  // One file answers one query at a time; a second thread keeps a page's pages and files
  // apart from a slow tile.
  m_tilePool.setMaxThreadCount(2);
}

CMapSchemeHandler::~CMapSchemeHandler() {
  m_tilePool.clear();
  m_tilePool.waitForDone();
}

void CMapSchemeHandler::SetLeafletDirectory(const QString& dir) { g_strLeafletDir = dir; }

QString CMapSchemeHandler::LeafletDirectory() { return g_strLeafletDir; }

void CMapSchemeHandler::SetTileStore(std::shared_ptr<CTileStore> store) {
  if (g_tileStore && g_tileStore != store) g_tileStore->Cancel();
  g_tileStore = std::move(store);
}


void CMapSchemeHandler::SetTileFailureHook(std::function<void()> hook) {
  g_tileFailureHook = std::move(hook);
}

MapSchemeReply CMapSchemeHandler::Resolve(const QUrl& url) {
  MapSchemeReply reply;
  if (url.scheme() != QLatin1String(kMapScheme) || url.host() != QLatin1String(kMapHost))
    return reply;
  const QString path = url.path(QUrl::FullyEncoded);
  int z, x, y;
  if (ParseTilePath(path, z, x, y)) {
    if (g_tileStore && g_tileStore->Tile(z, x, y, reply.body, reply.mimeType)) reply.found = true;
    return reply;
  }
  for (const Entry& entry : kEntries) {
    if (path != QLatin1String(entry.path)) continue;
    QString source = entry.leaflet ? g_strLeafletDir + QLatin1Char('/') + entry.source
                                   : QString::fromLatin1(entry.source);
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
      if (entry.leaflet && path == QLatin1String("/leaflet/leaflet.js"))
        TRACE("map: Leaflet is missing (%s); install libjs-leaflet\n", source.toUtf8().constData());
      return reply;
    }
    reply.body = file.readAll();
    if (path == QLatin1String("/china.html"))
      reply.body.replace("<!--PROVIDER_SCRIPTS-->", ProviderScripts(QUrlQuery(url)));
    reply.found = true;
    reply.mimeType = entry.mimeType;
    return reply;
  }
  return reply;
}

void CMapSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  if (job->requestMethod() != "GET") {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  // Only the map itself (or the browser, for the page it is told to load) asks for these; a
  // request made on behalf of any other origin gets nothing.
  const QUrl initiator = job->initiator();
  if (!initiator.isEmpty() && !IsMapPageUrl(initiator)) {
    TRACE("map: %s asked for by %s refused\n", job->requestUrl().toString().toUtf8().constData(),
          initiator.toString().toUtf8().constData());
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const QUrl url = job->requestUrl();
  int z, x, y;
  if (url.scheme() == QLatin1String(kMapScheme) && url.host() == QLatin1String(kMapHost) &&
      ParseTilePath(url.path(QUrl::FullyEncoded), z, x, y)) {
    std::shared_ptr<CTileStore> store = g_tileStore;
    if (!store) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    // The job goes away when the page cancels the request; it is only looked at on this thread.
    QPointer<QWebEngineUrlRequestJob> pending(job);
    m_tilePool.start([pending, store, z, x, y] {
      auto reply = std::make_shared<MapSchemeReply>();
      reply->found = store->Tile(z, x, y, reply->body, reply->mimeType);
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [pending, reply, store] {
            if (!reply->found && store == g_tileStore && g_failureTold.lock() != store &&
                !store->Failure().isEmpty()) {
              g_failureTold = store;
              if (g_tileFailureHook) g_tileFailureHook();
            }
            if (!pending) return;
            if (!reply->found) {
              pending->fail(QWebEngineUrlRequestJob::UrlNotFound);
              return;
            }
            auto* buffer = new QBuffer(pending.data());
            buffer->setData(reply->body);
            pending->reply(reply->mimeType, buffer);
          },
          Qt::QueuedConnection);
    });
    return;
  }
  MapSchemeReply reply = Resolve(url);
  if (!reply.found) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(reply.body);
  job->reply(reply.mimeType, buffer);
}
