// SPDX-License-Identifier: GPL-3.0-or-later
// Every request of the map page passes here before it leaves: the main frame may only load the
// map's own pages, whatever starts the load (a form, a script, a redirect), the map pages may
// only be framed by the map itself, and nothing in the page reads a local file or a service of
// the local network that the settings do not name.
#pragma once

#include <QSet>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

class CMapRequestInterceptor : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT

 public:
  explicit CMapRequestInterceptor(QObject* parent = nullptr);

  // The addresses the settings name (tile template, provider scripts): their origins may be on
  // the local network. Placeholders in them are no part of the origin.
  void SetNamedAddresses(const QStringList& addresses);

  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

  // "scheme://host:port" with the scheme's default port filled in; empty when url has no host.
  static QString OriginOf(const QUrl& url);
  // Whether a host name or address is this machine or its local network: loopback, private and
  // link-local addresses, "localhost", names without a dot and ".local" names.
  static bool IsLocalNetworkHost(const QString& host);

 private:
  QSet<QString> m_namedOrigins;
};
