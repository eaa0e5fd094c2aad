/*
 * Sorts requests by resource type, blocks main frame loads that leave the map's pages and foreign
 * framing of those pages, and lets other types through unchanged.
 */
#include "map/maprequestinterceptor.h"

#include "core/trace.h"
#include "map/mapenvironment.h"

CMapRequestInterceptor::CMapRequestInterceptor(QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent) {}

void CMapRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const QUrl url = info.requestUrl();
  switch (info.resourceType()) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
      if (!IsMapPageUrl(url)) {
        TRACE("map: main frame load of %s refused\n", url.toString().toUtf8().constData());
        info.block(true);
      }
      return;
    // Foreign pages may load in a frame; only a map address has its initiator checked, and an
    // empty initiator fails that check too.
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
      // A map page inside a frame of another origin would hand that origin the map's page.
      if (IsMapPageUrl(url) && !IsMapPageUrl(info.initiator())) {
        TRACE("map: %s framed by %s refused\n", url.toString().toUtf8().constData(),
              info.initiator().toString().toUtf8().constData());
        info.block(true);
      }
      return;
    default:
      return;
  }
}
