// SPDX-License-Identifier: GPL-3.0-or-later
#include "map/maprequestinterceptor.h"

#include <QHostAddress>
#include <QRegularExpression>

#include "core/trace.h"
#include "map/mapenvironment.h"

namespace {

// The loopback address the proxy change knocks at (see CBrowserClient::SetProxy); it answers
// nothing and tells nothing.
const QUrl kProxyKnock(QStringLiteral("http://127.0.0.1:9/"));

bool IsWebScheme(const QString& scheme) {
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
         scheme == QLatin1String("ws") || scheme == QLatin1String("wss");
}

}  // namespace

CMapRequestInterceptor::CMapRequestInterceptor(QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent) {}

QString CMapRequestInterceptor::OriginOf(const QUrl& url) {
  if (url.host().isEmpty()) return QString();
  const QString scheme = url.scheme().toLower();
  int port = url.port();
  if (port < 0) {
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws")) port = 80;
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss")) port = 443;
  }
  return scheme + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') +
         QString::number(port);
}

bool CMapRequestInterceptor::IsLocalNetworkHost(const QString& hostName) {
  QString host = hostName.toLower();
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
    host = host.mid(1, host.size() - 2);
  if (host.endsWith(QLatin1Char('.'))) host.chop(1);
  QHostAddress address;
  if (address.setAddress(host)) {
    bool isV4 = false;
    quint32 v4 = address.toIPv4Address(&isV4);  // also an IPv4 address mapped into IPv6
    if (isV4) {
      const quint32 top = v4 >> 24;
      return top == 0 || top == 10 || top == 127 || (v4 >> 20) == 0xac1 ||  // 172.16/12
             (v4 >> 16) == 0xc0a8 ||                                        // 192.168/16
             (v4 >> 16) == 0xa9fe ||                                        // 169.254/16
             (v4 >> 22) == 0x191;                                           // 100.64/10
    }
    if (address.isLoopback() || address == QHostAddress(QHostAddress::AnyIPv6)) return true;
    const Q_IPV6ADDR v6 = address.toIPv6Address();
    return (v6[0] & 0xfe) == 0xfc ||                   // unique local fc00::/7
           (v6[0] == 0xfe && (v6[1] & 0xc0) == 0x80);  // link-local fe80::/10
  }
  return host.isEmpty() || !host.contains(QLatin1Char('.')) ||
         host.endsWith(QLatin1String(".localhost")) || host.endsWith(QLatin1String(".local"));
}

void CMapRequestInterceptor::SetNamedAddresses(const QStringList& addresses) {
  m_namedOrigins.clear();
  static const QRegularExpression placeholder(QStringLiteral("\\{[^}]*\\}"));
  for (QString address : addresses) {
    address.replace(placeholder, QStringLiteral("a"));
    const QString origin = OriginOf(QUrl(address));
    if (!origin.isEmpty()) m_namedOrigins.insert(origin);
  }
}

void CMapRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const QUrl url = info.requestUrl();
  switch (info.resourceType()) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
      if (!IsMapPageUrl(url)) {
        TRACE("map: main frame load of %s refused\n", url.toString().toUtf8().constData());
        info.block(true);
      }
      return;
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
      // A map page inside a frame of another origin would hand that origin the map's page.
      if (IsMapPageUrl(url) && !IsMapPageUrl(info.initiator())) {
        TRACE("map: %s framed by %s refused\n", url.toString().toUtf8().constData(),
              info.initiator().toString().toUtf8().constData());
        info.block(true);
        return;
      }
      break;
    default:
      break;
  }
  const QString scheme = url.scheme().toLower();
  // The map scheme serves its own list only; data and blob addresses hold what the page made.
  if (scheme == QLatin1String(kMapScheme) || scheme == QLatin1String("data") ||
      scheme == QLatin1String("blob") || scheme == QLatin1String("about"))
    return;
  if (IsWebScheme(scheme)) {
    if (!IsLocalNetworkHost(url.host()) || m_namedOrigins.contains(OriginOf(url)) ||
        url == kProxyKnock)
      return;
    TRACE("map: %s refused: a local address the settings do not name\n",
          url.toString(QUrl::RemoveQuery).toUtf8().constData());
    info.block(true);
    return;
  }
  TRACE("map: %s refused: the map reads no %s addresses\n",
        url.toString(QUrl::RemoveQuery).toUtf8().constData(), scheme.toUtf8().constData());
  info.block(true);
}
