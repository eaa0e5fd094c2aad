// SPDX-License-Identifier: GPL-3.0-or-later
// The browser under the map: one QWebEngineView filling the host widget, its page, the bridge
// to the host's functions, the statement queue and the proxy. Everything runs on the user
// interface thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebEngineView>
#include <string>
#include <vector>

#include "map/mapbridge.h"
#include "map/proxyconfig.h"

class QWebChannel;
class QWebEngineProfile;
class QWidget;
class CMapPage;
class CMapRequestInterceptor;

class CBrowserClient : public QObject {
  Q_OBJECT

 public:
  explicit CBrowserClient(QObject* parent = nullptr);
  ~CBrowserClient() override;

  // Creates the view as a child of host, filling it, on the given profile. Host functions
  // registered before this are defined in every page. Nothing is loaded yet.
  bool CreateBrowser(QWidget* host, QWebEngineProfile* profile);
  bool IsCreated() const { return m_pPage != nullptr; }
  // A page has loaded and no other load has started since.
  bool IsPageReady() const { return m_pPage && !m_bLoading; }

  // Enters a host function that page script can call by name. The document-creation script is
  // rebuilt, so the function exists from the next page load on.
  bool RegisterFunction(const QString& name, HostFunction fn);

  // Loads a page. Statements queued before are dropped (they were meant for the page being
  // left); statements queued from now on run once the new page has loaded.
  void LoadURL(const QUrl& url);
  // Starts a load whose address is not known yet (LoadURL follows): statements queued before
  // are dropped, and those queued from now on wait for the coming page.
  void HoldForLoad();
  // The addresses the settings name for the map (tiles, provider scripts): the only ones on this
  // machine or its network the page may reach.
  void SetNamedAddresses(const QStringList& addresses);
  // Queues one statement; the queue runs as one script per event-loop turn, in order.
  void ExecuteJavaScript(const std::string& statement);

  // Applies the proxy to the map's network access; the credentials answer the proxy's login
  // request once per load.
  void SetProxy(const ProxyConfig& config);

  // Makes the view fill the host again (the host's own resizes are followed automatically).
  void Resize();

  QWebEngineView* GetView() const { return m_pView; }
  CMapPage* GetPage() const { return m_pPage; }
  // The "Dev Tools" window, once a right-click in the page has opened it.
  QWebEngineView* GetDevToolsView() const { return m_pDevTools; }

 signals:
  void loadFinished(bool ok);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Flush();
  void WatchWidget(QWidget* widget);
  void OpenDevTools();
  void UpdateDocumentScript();

  QPointer<QWidget> m_pHost;
  QPointer<QWebEngineView> m_pView;
  QPointer<QWebEngineView> m_pDevTools;
  CMapPage* m_pPage = nullptr;
  QWebChannel* m_pChannel = nullptr;
  CMapRequestInterceptor* m_pInterceptor = nullptr;
  CMapBridge* m_pBridge = nullptr;
  std::vector<std::string> m_queue;
  bool m_bFlushPosted = false;
  bool m_bHeld = false;    // HoldForLoad: the next LoadURL keeps the queue
  bool m_bLoading = true;  // no page yet: statements wait for the first one
};
