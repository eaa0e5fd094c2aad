// SPDX-License-Identifier: GPL-3.0-or-later
#include "map/proxyconfig.h"

#include <QHostAddress>

namespace {

bool IsHostName(const QString& host) {
  // Letters, digits, "-" and "." in labels of 1..63 characters, none starting or ending with "-".
  const QStringList labels = host.split(QLatin1Char('.'));
  // An empty label comes from a leading, trailing or double dot, so "a..b" and "host." are
  // refused. "_" is accepted as well.
  for (const QString& label : labels) {
    if (label.isEmpty() || label.size() > 63) return false;
    if (label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-'))) return false;
    for (QChar c : label) {
      char16_t u = c.unicode();
      bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                u == '-' || u == '_';
      if (!ok) return false;
    }
  }
  return true;
}

}  // namespace

bool BuildProxyConfig(const ProxySettings& settings, ProxyConfig& config, QString& error) {
  config = ProxyConfig();
  error.clear();
  // Returns before the other fields are read, so leftover host or port text does not matter while
  // the proxy is off.
  if (settings.status == 0) return true;
  if (settings.status != 1 && settings.status != 2) {
    error = QStringLiteral("unknown proxy status %1").arg(settings.status);
    return false;
  }
  QString host = settings.host.trimmed();
  if (host.isEmpty()) {
    error = QStringLiteral("proxy host is empty");
    return false;
  }
  if (host.size() > kMaxProxyHost) {
    error = QStringLiteral("proxy host is longer than %1 characters").arg(kMaxProxyHost);
    return false;
  }
  // An IPv6 address may come bracketed; the proxy wants it bare, the server text bracketed.
  QString bare = host;
  if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
    bare = bare.mid(1, bare.size() - 2);
  QHostAddress address;
  bool isAddress = address.setAddress(bare);
  if (!isAddress && !IsHostName(bare)) {
    error = QStringLiteral("proxy host \"%1\" is not a host name or address").arg(host);
    return false;
  }
  QString portText = settings.port.trimmed();
  // Five digits at most, so toInt cannot overflow; 99999 still converts and then fails the range
  // check.
  bool digits = !portText.isEmpty() && portText.size() <= 5;
  // isDigit also accepts digits of other scripts; the limit of 128 leaves only 0 to 9.
  for (QChar c : portText) digits = digits && c.isDigit() && c.unicode() < 128;
  int port = digits ? portText.toInt() : 0;
  if (!digits || port < 1 || port > 65535) {
    error = QStringLiteral("proxy port \"%1\" is not a number in 1..65535").arg(settings.port);
    return false;
  }
  // Unlike host and port, these are not trimmed: blanks may belong to a password.
  if (settings.user.size() > kMaxProxyCredential ||
      settings.password.size() > kMaxProxyCredential) {
    error = QStringLiteral("proxy user or password is longer than %1 characters")
                .arg(kMaxProxyCredential);
    return false;
  }
  bool socks = settings.status == 2;
  config.proxy = QNetworkProxy(socks ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy, bare,
                               static_cast<quint16>(port));
  QString serverHost =
      isAddress && address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + bare + "]" : bare;
  config.server = QStringLiteral("%1://%2:%3").arg(socks ? "socks5" : "http", serverHost).arg(port);
  // The credentials travel in these fields only; neither config.proxy nor the server text contains
  // them.
  config.user = settings.user;
  config.password = settings.password;
  return true;
}
