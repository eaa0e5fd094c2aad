// SPDX-License-Identifier: GPL-3.0-or-later
#include "map/cefhtmlmap.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <QWebEngineView>

#include "core/commonutil.h"
#include "core/settings/appsetting.h"
#include "core/settings/tilesource.h"
#include "core/trace.h"
#include "map/browserclient.h"
#include "map/mapenvironment.h"
#include "map/mapschemehandler.h"
#include "map/mapstatements.h"
#include "map/proxyconfig.h"
#include "map/tilestore.h"
#include "stringids.h"

namespace {

// Texts the pages show, in the interface language.

// A file locked by a writer is tried again this often, this many times.
constexpr int kLockedRetryMs = 2000;
constexpr int kLockedAttempts = 30;

struct OpenedMap {
  std::shared_ptr<CTileStore> store;
  QString error;
  CTileStore::OpenFailure failure = CTileStore::OpenFailure::kNone;
};

QString LangText(unsigned id) { return QString::fromStdString(LoadLangString(id)); }

}  // namespace

CCefHtmlMap::CCefHtmlMap(CAppSetting* settings)
    : m_settings(settings ? *settings : CAppSetting::GetInstance()) {}

CCefHtmlMap::~CCefHtmlMap() { CMapSchemeHandler::SetTileFailureHook(nullptr); }

bool CCefHtmlMap::Create(QWidget* host) {
  if (m_pHostWnd) return true;
  if (!host) return false;
  auto client = std::make_unique<CBrowserClient>();
  client->RegisterFunction(QStringLiteral("CefjsCallFunction"),
                           [this](const QVariantList& args) { return OnCefjsCallFunction(args); });
  if (!client->CreateBrowser(host, MapProfile())) return false;
  m_pClient = std::move(client);
  m_pHostWnd = host;
  QObject::connect(m_pClient.get(), &CBrowserClient::loadFinished, host, [this](bool) {
    if (m_pageLoaded) m_pageLoaded();
  });
  // Offline tiles that stop answering mid-way: the page says so, as it would had they never
  // answered.
  CMapSchemeHandler::SetTileFailureHook([this] {
    if (m_iMapType != kOsmMap) return;
    RunScript(FormatShowNotice((LangText(textid::kOfflineMapUnreadable) + QLatin1Char(' ') +
                                LangText(textid::kOfflineMapNoAnswer))
                                   .toStdString()));
  });
  ApplyProxy();
  return true;
}

bool CCefHtmlMap::IsValid() const { return !m_pHostWnd.isNull() && m_pClient; }

bool CCefHtmlMap::IsCreated() const { return IsValid(); }

QWebEngineView* CCefHtmlMap::GetView() const { return m_pClient ? m_pClient->GetView() : nullptr; }

void CCefHtmlMap::GetWindowRect(QRect& rect) const {
  if (!IsValid()) return;
  rect = QRect(m_pHostWnd->mapToGlobal(QPoint(0, 0)), m_pHostWnd->size());
}

void CCefHtmlMap::MoveWindow(int x, int y, int width, int height, bool repaint) {
  MoveWindow(QRect(x, y, width, height), repaint);
}

void CCefHtmlMap::MoveWindow(const QRect& rect, bool repaint) {
  if (!IsValid()) return;
  m_pHostWnd->setGeometry(rect);
  // Qt holds back the resize event of a hidden widget until it is shown, so the view is fitted
  // here directly.
  m_pClient->Resize();
  if (repaint) m_pHostWnd->update();
}

int CCefHtmlMap::EnableWindow(bool enable) {
  if (!IsValid()) return 0;
  // Read before the change: disabling an enabled host gives 0, and disabling it again gives 1. A
  // disabled parent also makes isEnabled false.
  int wasDisabled = m_pHostWnd->isEnabled() ? 0 : 1;
  m_pHostWnd->setEnabled(enable);
  return wasDisabled;
}

int CCefHtmlMap::ShowWindow(int showCommand) {
  if (!IsValid()) return 0;
  int wasVisible = m_pHostWnd->isVisible() ? 1 : 0;
  m_pHostWnd->setVisible(showCommand != 0);
  return wasVisible;
}

bool CCefHtmlMap::SetMapType(int kind) {
  if (!IsValid()) return false;
  if (kind != kGoogleMap && kind != kChinaMap && kind != kOsmMap) {
    TRACE("map: no map kind %d\n", kind);
    return false;
  }
  m_iMapType = kind;
  const unsigned generation = ++m_openGeneration;
  const MapAddresses addresses = m_settings.ReadMapAddresses();
  QStringList named = {QString::fromStdString(addresses.google),
                       QString::fromStdString(addresses.china),
                       QString::fromStdString(addresses.chinaConverter)};
  TileSource tiles;
  ParseTileSource(addresses.osmTiles, tiles);
  if (tiles.kind == TileSourceKind::kOnline) named << QString::fromStdString(tiles.value);
  m_pClient->SetNamedAddresses(named);
  if (kind == kOsmMap && tiles.kind != TileSourceKind::kOnline &&
      tiles.kind != TileSourceKind::kNone) {
    // The file may be slow or hostile: it is opened away from the window, and the page loads
    // when it has answered (or has not, in time).
    m_pClient->HoldForLoad();
    OpenOfflineMap(tiles, generation, 1);
    return true;
  }
  m_pClient->LoadURL(PageUrl(kind));
  return true;
}

void CCefHtmlMap::OpenOfflineMap(const TileSource& source, unsigned generation, int attempt) {
  auto promise = std::make_shared<QPromise<OpenedMap>>();
  auto* watcher = new QFutureWatcher<OpenedMap>(m_pClient.get());
  QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [=, this] {
    watcher->deleteLater();
    if (generation != m_openGeneration || watcher->future().resultCount() == 0) return;
    OpenedMap opened = watcher->result();
    const bool locked = opened.failure == CTileStore::OpenFailure::kLocked;
    CMapSchemeHandler::SetTileStore(opened.store);
    if (!opened.store) TRACE("map: offline map not shown: %s\n", opened.error.toUtf8().constData());
    const bool retry = locked && attempt < kLockedAttempts;
    if (retry) {
      QTimer::singleShot(kLockedRetryMs, m_pClient.get(), [=, this] {
        if (generation == m_openGeneration) OpenOfflineMap(source, generation, attempt + 1);
      });
    }
    // A retry that finds the file still locked leaves the page as it is.
    if (attempt == 1 || !locked)
      m_pClient->LoadURL(BuildPageUrl(kOsmMap, opened.store, int(opened.failure), retry));
  });
  watcher->setFuture(promise->future());
  QThreadPool::globalInstance()->start([promise, source] {
    promise->start();
    OpenedMap opened;
    opened.store = CTileStore::Open(source, opened.error, &opened.failure);
    promise->addResult(std::move(opened));
    promise->finish();
  });
}

QUrl CCefHtmlMap::PageUrl(int kind) const {
  std::shared_ptr<CTileStore> store;
  QString error;
  CTileStore::OpenFailure failure = CTileStore::OpenFailure::kNone;
  if (kind == kOsmMap) {
    TileSource source;
    ParseTileSource(m_settings.ReadOsmTileUrl(), source);
    if (source.kind != TileSourceKind::kOnline && source.kind != TileSourceKind::kNone) {
      store = CTileStore::Open(source, error, &failure);
      if (!store) TRACE("map: offline map not shown: %s\n", error.toUtf8().constData());
    }
  }
  return BuildPageUrl(kind, store, int(failure), false);
}

QUrl CCefHtmlMap::BuildPageUrl(int kind, const std::shared_ptr<CTileStore>& store, int failure,
                               bool retrying) const {
  QUrl url;
  url.setScheme(QString::fromLatin1(kMapScheme));
  url.setHost(QString::fromLatin1(kMapHost));
  // (name, value) pairs, encoded below; QUrlQuery would take a "%20" inside a value as already
  // encoded and hand the page a different address.
  QList<QPair<QString, QString>> query;
  auto add = [&query](const char* name, const QString& value) {
    query.append({QString::fromLatin1(name), value});
  };
  switch (kind) {
    case kGoogleMap:
      url.setPath(QStringLiteral("/google.html"));
      if (!IsHttpUrl(m_settings.ReadGoogleUrl())) add("msg", LangText(textid::kNoGoogleUrl));
      break;
    case kChinaMap: {
      url.setPath(QStringLiteral("/china.html"));
      std::string script = m_settings.ReadChinaUrl();
      std::string converter = m_settings.ReadChinaConverterUrl();
      if (IsHttpUrl(script)) {
        add("script", QString::fromStdString(script));
        if (IsHttpUrl(converter)) add("converter", QString::fromStdString(converter));
      } else {
        add("msg", LangText(textid::kNoChinaUrl));
      }
      break;
    }
    case kOsmMap: {
      url.setPath(QStringLiteral("/osm.html"));
      std::string tiles = m_settings.ReadOsmTileUrl();
      TileSource source;
      ParseTileSource(tiles, source);
      if (source.kind == TileSourceKind::kOnline) {
        CMapSchemeHandler::SetTileStore(nullptr);
        add("tiles", QString::fromStdString(tiles));
      } else if (source.kind != TileSourceKind::kNone) {
        // Offline tiles reach the page through the map scheme only, from this one file or
        // folder.
        CMapSchemeHandler::SetTileStore(store);
        if (store) {
          add("tiles", QStringLiteral("tiles/{z}/{x}/{y}"));
          add("tileminzoom", QString::number(store->MinZoom()));
          add("tilemaxzoom", QString::number(store->MaxZoom()));
          if (!store->Attribution().isEmpty()) add("attribution", store->Attribution());
        } else {
          QString notice = LangText(textid::kOfflineMapUnreadable);
          // Why, when the user can do something about it or should wait.
          if (failure == int(CTileStore::OpenFailure::kLocked))
            notice += QLatin1Char(' ') + LangText(retrying ? textid::kOfflineMapLocked
                                                           : textid::kOfflineMapLockedGivenUp);
          else if (failure == int(CTileStore::OpenFailure::kNoAnswer))
            notice += QLatin1Char(' ') + LangText(textid::kOfflineMapNoAnswer);
          add("msg", notice);
        }
      }
      add("noleaflet", LangText(textid::kNoMapLibrary));
      break;
    }
    default:
      return QUrl();
  }
  // Values are encoded completely, so an "&" or "#" inside an address stays inside its value.
  QString encoded;
  for (const auto& item : query) {
    if (!encoded.isEmpty()) encoded += QLatin1Char('&');
    encoded +=
        item.first + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(item.second));
  }
  if (!encoded.isEmpty()) url.setQuery(encoded, QUrl::StrictMode);
  return url;
}

// True means the statement was queued, not that it has run: the client holds it until the page has
// loaded and can still drop it.
bool CCefHtmlMap::RunScript(const std::string& statement) {
  if (!IsValid()) return false;
  m_pClient->ExecuteJavaScript(statement);
  return true;
}

bool CCefHtmlMap::IsPageReady() const { return IsValid() && m_pClient->IsPageReady(); }

bool CCefHtmlMap::ApplyProxy() {
  if (!IsValid()) return false;
  const ProxySetting stored = m_settings.ReadProxy();
  ProxySettings settings;
  settings.status = stored.status;
  settings.host = QString::fromStdString(stored.host);
  settings.port = QString::fromStdString(stored.port);
  settings.user = QString::fromStdString(stored.user);
  settings.password = QString::fromStdString(stored.password);
  ProxyConfig config;
  QString error;
  if (!BuildProxyConfig(settings, config, error)) {
    TRACE("map: proxy not applied: %s\n", error.toUtf8().constData());
    return false;
  }
  if (settings.status == 2 && !settings.user.isEmpty())
    TRACE(
        "map: SOCKS5 proxy %s is used without its user and password: the browser offers "
        "SOCKS5 without authentication only\n",
        config.server.toUtf8().constData());
  m_pClient->SetProxy(config);
  return true;
}

QVariant CCefHtmlMap::OnCefjsCallFunction(const QVariantList& args) {
  // Missing arguments become 0 or empty text, and arguments after the third are ignored.
  int window = args.size() > 0 ? args.at(0).toInt() : 0;
  QString name = args.size() > 1 ? args.at(1).toString() : QString();
  QString content = args.size() > 2 ? args.at(2).toString() : QString();
  TRACE("map: CefjsCallFunction(%d, %s, %s)\n", window, name.toUtf8().constData(),
        content.left(200).toUtf8().constData());
  if (name == QLatin1String("TripSeek") && m_tripSeek) {
    // "3,120" gives recording 3 and fix 120. "3" and "3,4,5" leave both flags false, and "-1,5"
    // fails the sign test; no handler is called for these.
    const QStringList parts = content.split(QLatin1Char(','));
    bool okRecording = false, okFix = false;
    int recording = parts.size() == 2 ? parts[0].toInt(&okRecording) : 0;
    int fix = parts.size() == 2 ? parts[1].toInt(&okFix) : 0;
    if (okRecording && okFix && recording >= 0 && fix >= 0) {
      // Outside the page's call: the host may load another page in answer.
      auto handler = m_tripSeek;
      // The handler is captured by value, so the queued call uses the one that was set when the
      // page called, even if m_tripSeek changes before it runs.
      QMetaObject::invokeMethod(
          m_pHostWnd.data(), [handler, recording, fix] { handler(recording, fix); },
          Qt::QueuedConnection);
    }
  }
  // The answer is the same for unknown names and malformed content, so the page cannot tell from
  // it whether a handler will run.
  return QStringLiteral("DONE");
}
