// SPDX-License-Identifier: GPL-3.0-or-later
// The map's web page: where page dialogs, console messages, navigations, popups, certificate
// errors and proxy logins are decided for the map.
#pragma once

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QWebEnginePage>

#include "map/proxyconfig.h"

class CMapPage : public QWebEnginePage {
  Q_OBJECT

 public:
  explicit CMapPage(QWebEngineProfile* profile, QObject* parent = nullptr);

  // A click (or Enter) the user made in the page: it allows one address to open in the system
  // browser shortly after. Nothing else does: page script alone never opens anything.
  void NoteUserGesture();

  // The credentials to answer a proxy's login request with; empty user means none.
  void SetProxyCredentials(const QString& user, const QString& password);

 signals:
  // An http(s) address a popup or a link asked for; it opens in the system browser.
  void externalUrlRequested(const QUrl& url);

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int lineNumber, const QString& sourceId) override;
  // Page dialogs never block: the China page's error hook alerts for every failed statement,
  // which offline would be hundreds of boxes. They go to the trace.
  void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
  bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                        QString* result) override;
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

 private:
  // Takes the gesture noted last, when there is one and it is recent.
  bool TakeUserGesture();
  void OnProxyAuthentication(const QUrl& requestUrl, QAuthenticator* authenticator,
                             const QString& proxyHost);

  QElapsedTimer m_gesture;  // invalid when no gesture is pending
  QString m_strProxyUser;
  QString m_strProxyPassword;
  // Proxies already answered during the current load: a wrong password is not retried, since
  // the browser would ask again and again and could lock the account.
  QSet<QString> m_answeredProxies;
};
