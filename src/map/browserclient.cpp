// SPDX-License-Identifier: GPL-3.0-or-later
#include "map/browserclient.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNetworkProxyFactory>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>

#include "core/trace.h"
#include "map/mapenvironment.h"
#include "map/mappage.h"
#include "map/maprequestinterceptor.h"
#include "map/mapstatements.h"

namespace {

const QString kDocumentScriptName = QStringLiteral("tarvik-bridge");

// Alt combinations and F10 are the window's (menus, window manager); the page never sees them.
bool IsSystemKey(const QKeyEvent* key) {
  return key->key() == Qt::Key_Alt || key->key() == Qt::Key_AltGr || key->key() == Qt::Key_F10 ||
         (key->modifiers() & Qt::AltModifier);
}

}  // namespace

CBrowserClient::CBrowserClient(QObject* parent) : QObject(parent) {
  m_pBridge = new CMapBridge(this);
}

CBrowserClient::~CBrowserClient() {
  // The views go before the page they show, and all of them before the profile (whose owner
  // outlives the map).
  delete m_pDevTools.data();
  delete m_pView.data();
  delete m_pPage;
}

bool CBrowserClient::CreateBrowser(QWidget* host, QWebEngineProfile* profile) {
  if (m_pPage) return true;
  if (!host || !profile) return false;
  m_pHost = host;
  m_pPage = new CMapPage(profile);
  m_pInterceptor = new CMapRequestInterceptor(m_pPage);
  m_pPage->setUrlRequestInterceptor(m_pInterceptor);
  // The map scheme is a local one (no web page may reach it); its pages still load the
  // provider's scripts and the tiles from the network. Local content may also read file:
  // addresses (the engine ties that to loading the pages' own Leaflet files): the interceptor
  // refuses every file: request and every local service the settings do not name.
  m_pPage->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
  // The bridge answers the map's own pages only; the main frame never leaves them, and this
  // holds should it ever do.
  m_pBridge->SetGate([this] { return m_pPage && IsMapPageUrl(m_pPage->url()); });
  m_pChannel = new QWebChannel(m_pPage);
  m_pChannel->registerObject(QStringLiteral("tarvikHost"), m_pBridge);
  m_pPage->setWebChannel(m_pChannel, QWebEngineScript::MainWorld);
  UpdateDocumentScript();

  connect(m_pPage, &QWebEnginePage::loadStarted, this, [this] { m_bLoading = true; });
  connect(m_pPage, &QWebEnginePage::loadFinished, this, [this](bool ok) {
    if (m_bHeld) return;  // the page being left; the coming one is not asked for yet
    m_bLoading = false;
    if (!m_queue.empty()) Flush();
    emit loadFinished(ok);
  });
  connect(m_pPage, &CMapPage::externalUrlRequested, this, [](const QUrl& url) {
    TRACE("map: %s opens in the system browser\n", url.toString().toUtf8().constData());
    QDesktopServices::openUrl(url);
  });

  m_pView = new QWebEngineView(host);
  m_pView->setPage(m_pPage);
  m_pView->setAcceptDrops(false);  // nothing is dropped into the map
  m_pView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_pView, &QWidget::customContextMenuRequested, this, [this] { OpenDevTools(); });
  WatchWidget(m_pView);
  host->installEventFilter(this);
  Resize();
  m_pView->show();
  return true;
}

bool CBrowserClient::RegisterFunction(const QString& name, HostFunction fn) {
  if (!m_pBridge->RegisterFunction(name, std::move(fn))) {
    TRACE("map: host function name \"%s\" refused\n", name.toUtf8().constData());
    return false;
  }
  UpdateDocumentScript();
  return true;
}

void CBrowserClient::UpdateDocumentScript() {
  if (!m_pPage) return;
  QWebEngineScriptCollection& scripts = m_pPage->scripts();
  for (const QWebEngineScript& old : scripts.find(kDocumentScriptName)) scripts.remove(old);
  QWebEngineScript script;
  script.setName(kDocumentScriptName);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  script.setSourceCode(m_pBridge->BuildDocumentScript());
  scripts.insert(script);
}

void CBrowserClient::SetNamedAddresses(const QStringList& addresses) {
  if (m_pInterceptor) m_pInterceptor->SetNamedAddresses(addresses);
}

void CBrowserClient::HoldForLoad() {
  if (!m_pPage) return;
  m_queue.clear();
  m_bLoading = true;
  m_bHeld = true;
}

void CBrowserClient::LoadURL(const QUrl& url) {
  if (!m_pPage) return;
  if (!m_bHeld) m_queue.clear();
  m_bHeld = false;
  m_bLoading = true;
  m_pPage->load(url);
}

void CBrowserClient::ExecuteJavaScript(const std::string& statement) {
  if (!m_pPage) return;
  m_queue.push_back(statement);
  if (m_bFlushPosted) return;
  m_bFlushPosted = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_bFlushPosted = false;
        if (!m_bLoading) Flush();
      },
      Qt::QueuedConnection);
}

void CBrowserClient::Flush() {
  if (!m_pPage || m_queue.empty()) return;
  std::vector<std::string> batch;
  batch.swap(m_queue);
  // The statements carry the vehicle's position: no other origin ever receives them.
  if (!IsMapPageUrl(m_pPage->url())) {
    TRACE("map: %zu statements dropped: the page is not a map page\n", batch.size());
    return;
  }
  m_pPage->runJavaScript(QString::fromStdString(BuildStatementBatch(batch)),
                         QWebEngineScript::MainWorld);
}

void CBrowserClient::SetProxy(const ProxyConfig& config) {
  // Qt WebEngine follows the application proxy (type, host and port only) unless the system
  // configuration is in use; the map must use exactly what the settings say.
  QNetworkProxyFactory::setUseSystemConfiguration(false);
  bool changed = !(QNetworkProxy::applicationProxy() == config.proxy);
  QNetworkProxy::setApplicationProxy(config.proxy);
  if (!m_pPage) return;
  m_pPage->SetProxyCredentials(config.user, config.password);
  // The browser looks at the application proxy again only when it resolves a proxy for a
  // request, and the answer arrives after that request has gone out the old way. A request to
  // a closed loopback port (which no proxy handles and which never leaves the machine) makes
  // it look now, so the next real request already takes the new way.
  if (changed)
    m_pPage->runJavaScript(
        QStringLiteral("fetch('http://127.0.0.1:9/', {mode: 'no-cors'}).catch(function () {});"),
        QWebEngineScript::ApplicationWorld);
}

void CBrowserClient::Resize() {
  if (m_pView && m_pHost) m_pView->setGeometry(m_pHost->rect());
}

void CBrowserClient::WatchWidget(QWidget* widget) {
  widget->installEventFilter(this);
  for (QObject* child : widget->children())
    if (child->isWidgetType()) WatchWidget(static_cast<QWidget*>(child));
}

bool CBrowserClient::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Resize:
      if (watched == m_pHost) Resize();
      break;
    case QEvent::ChildAdded: {
      // The view creates the widget that takes keyboard input when it shows a page.
      QObject* child = static_cast<QChildEvent*>(event)->child();
      if (watched != m_pHost && child->isWidgetType()) WatchWidget(static_cast<QWidget*>(child));
      break;
    }
    case QEvent::MouseButtonPress:
      // The user's own clicks are what may open an address outside (one per click).
      if (watched != m_pHost && m_pPage &&
          static_cast<QMouseEvent*>(event)->button() != Qt::RightButton)
        m_pPage->NoteUserGesture();
      break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      if (watched != m_pHost && IsSystemKey(static_cast<QKeyEvent*>(event))) return true;
      if (watched != m_pHost && m_pPage && event->type() == QEvent::KeyPress &&
          !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
          m_pPage->NoteUserGesture();
      }
      break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      // Nothing can be dropped into the map (a dropped file would replace the page).
      if (watched != m_pHost) {
        event->ignore();
        return true;
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void CBrowserClient::OpenDevTools() {
  if (!m_pPage) return;
  if (!m_pDevTools) {
    m_pDevTools = new QWebEngineView(m_pPage->profile());
    m_pDevTools->setAttribute(Qt::WA_DeleteOnClose);
    m_pDevTools->setWindowTitle(QStringLiteral("Dev Tools"));
    m_pDevTools->resize(900, 600);
    m_pDevTools->page()->setInspectedPage(m_pPage);
  }
  m_pDevTools->show();
  m_pDevTools->raise();
}
