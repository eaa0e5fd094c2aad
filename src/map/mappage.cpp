// SPDX-License-Identifier: GPL-3.0-or-later
#include "map/mappage.h"

#include <QAuthenticator>
#include <QWebEngineCertificateError>
#include <QWebEngineNewWindowRequest>

#include "core/trace.h"
#include "map/mapenvironment.h"

namespace {

// How long a click allows an address to open: a link's own navigation follows within
// milliseconds, a page handling the click in script within a few hundred.
constexpr qint64 kGestureMs = 1500;

bool IsWebUrl(const QUrl& url) {
  return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

}  // namespace

CMapPage::CMapPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
  connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
          &CMapPage::OnProxyAuthentication);
  connect(this, &QWebEnginePage::loadStarted, this, [this] { m_answeredProxies.clear(); });
  connect(this, &QWebEnginePage::certificateError, this,
          [](const QWebEngineCertificateError& error) {
            TRACE("map: certificate error for %s refused: %s\n",
                  error.url().toString().toUtf8().constData(),
                  error.description().toUtf8().constData());
            auto copy = error;
            copy.rejectCertificate();
          });
  // A popup never opens a browser window of ours; a web address goes to the system browser.
  connect(this, &QWebEnginePage::newWindowRequested, this,
          [this](QWebEngineNewWindowRequest& request) {
            const QUrl url = request.requestedUrl();
            if (!IsWebUrl(url)) return;
            if (request.isUserInitiated() && TakeUserGesture()) {
              emit externalUrlRequested(url);
            } else {
              TRACE("map: popup %s without a click refused\n", url.toString().toUtf8().constData());
            }
          });
  connect(this, &QWebEnginePage::authenticationRequired, this,
          [](const QUrl& url, QAuthenticator* authenticator) {
            TRACE("map: %s asks for a login; none is given\n", url.toString().toUtf8().constData());
            *authenticator = QAuthenticator();
          });
}

void CMapPage::NoteUserGesture() { m_gesture.start(); }

bool CMapPage::TakeUserGesture() {
  if (!m_gesture.isValid() || m_gesture.elapsed() > kGestureMs) return false;
  m_gesture.invalidate();
  return true;
}

void CMapPage::SetProxyCredentials(const QString& user, const QString& password) {
  m_strProxyUser = user;
  m_strProxyPassword = password;
  m_answeredProxies.clear();
}

// The authenticator arrives with its realm set, so leaving it alone would send an empty login;
// only a null authenticator cancels the request.
void CMapPage::OnProxyAuthentication(const QUrl&, QAuthenticator* authenticator,
                                     const QString& proxyHost) {
  if (m_strProxyUser.isEmpty()) {
    TRACE("map: proxy %s asks for a login and none is set\n", proxyHost.toUtf8().constData());
    *authenticator = QAuthenticator();
    return;
  }
  if (m_answeredProxies.contains(proxyHost)) {
    TRACE("map: proxy %s refused the login; not retried\n", proxyHost.toUtf8().constData());
    *authenticator = QAuthenticator();
    return;
  }
  m_answeredProxies.insert(proxyHost);
  authenticator->setUser(m_strProxyUser);
  authenticator->setPassword(m_strProxyPassword);
}

void CMapPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message,
                                        int lineNumber, const QString& sourceId) {
  TRACE("map console: %s (%s:%d)\n", message.toUtf8().constData(), sourceId.toUtf8().constData(),
        lineNumber);
}

void CMapPage::javaScriptAlert(const QUrl&, const QString& msg) {
  TRACE("map alert: %s\n", msg.toUtf8().constData());
}

bool CMapPage::javaScriptConfirm(const QUrl&, const QString& msg) {
  TRACE("map confirm (answered no): %s\n", msg.toUtf8().constData());
  return false;
}

bool CMapPage::javaScriptPrompt(const QUrl&, const QString& msg, const QString&, QString*) {
  TRACE("map prompt (cancelled): %s\n", msg.toUtf8().constData());
  return false;
}

// The main frame shows the map's own pages only: a form, a script or a redirect that would take
// it elsewhere is refused, or the other origin would receive the bridge and every statement
// (the live position). Frames inside the page go their own way.
bool CMapPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (!isMainFrame || IsMapPageUrl(url)) return true;
  // A click on a link (the tile attribution, a provider logo) opens in the system browser.
  if (type == NavigationTypeLinkClicked && IsWebUrl(url) && TakeUserGesture()) {
    emit externalUrlRequested(url);
    return false;
  }
  TRACE("map: navigation to %s refused\n", url.toString().toUtf8().constData());
  return false;
}
