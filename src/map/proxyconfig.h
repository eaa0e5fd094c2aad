// SPDX-License-Identifier: GPL-3.0-or-later
// What the proxy settings mean for the map's network access: a pure check and translation, so
// that every refusal can be tested without a browser.
#pragma once

#include <QNetworkProxy>
#include <QString>

struct ProxySettings {
  int status = 0;  // 0 none, 1 HTTP, 2 SOCKS5
  QString host;
  QString port;  // as stored: decimal text
  QString user;
  QString password;
};

struct ProxyConfig {
  QNetworkProxy proxy{QNetworkProxy::NoProxy};
  QString server;  // "http://host:port", "socks5://host:port", or empty for no proxy
  QString user;
  QString password;
};

// Longest host, user and password accepted; longer values are refused, never cut.
constexpr int kMaxProxyHost = 97;
constexpr int kMaxProxyCredential = 47;

// False, with the reason in error, when the settings cannot name a proxy: a status outside
// 0..2, a port that is not a decimal number in 1..65535, an empty or malformed host, or a value
// over its length limit. Status 0 always succeeds with no proxy.
bool BuildProxyConfig(const ProxySettings& settings, ProxyConfig& config, QString& error);
