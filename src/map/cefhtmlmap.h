// SPDX-License-Identifier: GPL-3.0-or-later
// The map view on Qt WebEngine: CBaseHtmlMap over a CBrowserClient whose view fills the host.
// The pages come from the map scheme (see mapenvironment.h for what main() must do first).
#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <memory>

#include "map/basehtmlmap.h"

class CAppSetting;
class CBrowserClient;
class CTileStore;
struct TileSource;
class QWebEngineView;

class CCefHtmlMap : public CBaseHtmlMap {
 public:
  // settings: where the map reads its addresses and the proxy from; the process-wide object
  // when null. It must outlive the map.
  explicit CCefHtmlMap(CAppSetting* settings = nullptr);
  ~CCefHtmlMap() override;

  bool Create(QWidget* host) override;
  bool IsValid() const override;
  bool IsCreated() const override;
  void GetWindowRect(QRect& rect) const override;
  void MoveWindow(int x, int y, int width, int height, bool repaint = true) override;
  void MoveWindow(const QRect& rect, bool repaint = true) override;
  int EnableWindow(bool enable) override;
  int ShowWindow(int showCommand) override;
  bool SetMapType(int kind) override;
  bool RunScript(const std::string& statement) override;
  bool ApplyProxy() override;

  // The address of a kind's page with the current settings and interface language; empty for
  // a kind outside 0..2. An offline map is opened here, on the calling thread (SetMapType opens
  // it on a worker thread instead).
  QUrl PageUrl(int kind) const;

  // True once the current page has loaded (statements then run at once).
  bool IsPageReady() const;
  // Called when the user clicked the trip's route: the recording's index and the fix's.
  void SetTripSeekHandler(std::function<void(int recording, int fix)> handler) {
    m_tripSeek = std::move(handler);
  }
  // Called when a page has finished loading (it starts empty).
  void SetPageLoadedHook(std::function<void()> hook) { m_pageLoaded = std::move(hook); }

  // The browser beneath, null until Create; for the owner's layout code and the tests.
  CBrowserClient* GetClient() const { return m_pClient.get(); }
  QWebEngineView* GetView() const;

 private:
  // The host function "CefjsCallFunction": window number, name and content in, "DONE" out.
  QVariant OnCefjsCallFunction(const QVariantList& args);
  // The page address with an offline map already opened (store null: it could not be, for
  // the failure given; retrying: the map tries a locked file again).
  QUrl BuildPageUrl(int kind, const std::shared_ptr<CTileStore>& store, int failure,
                    bool retrying) const;
  // Opens the offline map on a worker thread, then loads the OpenStreetMap page with it.
  void OpenOfflineMap(const TileSource& source, unsigned generation, int attempt);

  CAppSetting& m_settings;
  std::function<void(int, int)> m_tripSeek;
  std::function<void()> m_pageLoaded;
  unsigned m_openGeneration = 0;  // each SetMapType; an older opening's result is dropped
  std::unique_ptr<CBrowserClient> m_pClient;
};
