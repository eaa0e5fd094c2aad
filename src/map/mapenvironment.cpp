// SPDX-License-Identifier: GPL-3.0-or-later
#include "map/mapenvironment.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>

#include "core/trace.h"
#include "map/mapschemehandler.h"

namespace {

QWebEngineProfile* g_pScopeProfile = nullptr;

void PrepareProfile(QWebEngineProfile* profile) {
  const QByteArray scheme(kMapScheme);
  if (!profile->urlSchemeHandler(scheme))
    profile->installUrlSchemeHandler(scheme, new CMapSchemeHandler(profile));
  // Tile servers ask every request to name the program; the engine's own words stay, so
  // provider scripts still see the browser they work with.
  const QString agent = profile->httpUserAgent();
  if (!agent.contains(QLatin1String("TarvikPlayer/")))
    profile->setHttpUserAgent(agent + QStringLiteral(" TarvikPlayer/" TARVIK_VERSION));
  // Nothing the map shows is meant to be saved; a page or a provider script asking for a
  // download is refused.
  QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                   [](QWebEngineDownloadRequest* request) {
                     TRACE("map: download of %s refused\n",
                           request->url().toString().toUtf8().constData());
                     request->cancel();
                   });
}

}  // namespace

bool IsMapPageUrl(const QUrl& url) {
  return url.scheme() == QLatin1String(kMapScheme) && url.host() == QLatin1String(kMapHost);
}

void PrepareMapEnvironment() {
  static bool done = false;
  if (done) return;
  done = true;
  QWebEngineUrlScheme scheme(kMapScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
  // Local: no web page can link to, frame or load the map pages. Not marked secure: a secure
  // origin would block the http:// provider and tile addresses the settings allow as mixed
  // content. No access to other local schemes (file:) is given.
  scheme.setFlags(QWebEngineUrlScheme::LocalScheme);
  QWebEngineUrlScheme::registerScheme(scheme);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
    TRACE("map: running as root, the browser sandbox is switched off\n");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
}

CMapProfileScope::CMapProfileScope() {
  if (g_pScopeProfile) {
    TRACE("map: a second profile scope was opened; the first one is used\n");
    return;
  }
  m_pProfile = new QWebEngineProfile(QStringLiteral("TarvikMap"));
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  m_pProfile->setPersistentStoragePath(data + QStringLiteral("/TarvikPlayer/map"));
  // Tiles seen once come from this disk cache, also when the network is gone.
  m_pProfile->setCachePath(cache + QStringLiteral("/TarvikPlayer/map"));
  m_pProfile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
  PrepareProfile(m_pProfile);
  g_pScopeProfile = m_pProfile;
}

CMapProfileScope::~CMapProfileScope() {
  if (!m_pProfile) return;
  g_pScopeProfile = nullptr;
  delete m_pProfile;
}

QWebEngineProfile* MapProfile() {
  if (g_pScopeProfile) return g_pScopeProfile;
  static QWebEngineProfile* prepared = nullptr;
  QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
  if (prepared != profile) {
    PrepareProfile(profile);
    prepared = profile;
  }
  return profile;
}
