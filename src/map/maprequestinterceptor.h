// Every request of the map page passes here before it leaves: the main frame may only load the
// map's own pages, whatever starts the load (a form, a script, a redirect), and the map pages
// may only be framed by the map itself.
#pragma once

#include <QWebEngineUrlRequestInterceptor>

class CMapRequestInterceptor : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT

 public:
  explicit CMapRequestInterceptor(QObject* parent = nullptr);

  void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};
