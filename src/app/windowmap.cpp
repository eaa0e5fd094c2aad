// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windowmap.h"

#include "app/appsettingspath.h"
#include "app/maptrip.h"
#include "core/settings/appsetting.h"
#include "core/settings/language.h"
#include "core/trace.h"
#include "map/cefhtmlmap.h"
#include "stringids.h"

CWindowMap::CWindowMap() {
  m_iKind = CAppSetting::GetInstance().ReadMapKind();
  m_timerPage.setInterval(kPageDelayMs);
  connect(&m_timerPage, &QTimer::timeout, this, &CWindowMap::OnPageTimer);
}

CWindowMap::~CWindowMap() = default;

void CWindowMap::ReadEnabled() { m_bEnabled = CAppSetting::GetInstance().ReadMapEnable(); }

void CWindowMap::Create(QWidget& host) {
  m_pView = std::make_unique<CCefHtmlMap>();
  m_pView->Create(&host);
  SetKind(m_iKind);
}

void CWindowMap::SetTrip(std::unique_ptr<CMapTrip> trip) { m_pTrip = std::move(trip); }

void CWindowMap::Destroy() {
  m_timerPage.stop();
  m_pTrip.reset();
  m_pView.reset();
}

void CWindowMap::SetEnabled(bool enable, const std::function<void()>& relayout) {
  m_bEnabled = enable;
  if (relayout) relayout();
  if (m_pView) {
    m_pView->ShowWindow(enable ? 1 : 0);
    m_pView->EnableWindow(enable);
  }
  TraceSettingsWrite(CAppSetting::GetInstance().SaveMapEnable(enable));
}

void CWindowMap::SetKind(int kind, bool applyProxy) {
  m_iKind = kind;
  if (m_pView) {
    // The proxy first: it reaches only the loads that start after it.
    if (applyProxy) m_pView->ApplyProxy();
    m_pView->SetMapType(m_iKind);
  }
  if (m_iKind != 0) return;
  m_timerPage.stop();
  m_timerPage.start();
}

void CWindowMap::Place(const QRect& rect) {
  if (m_pView && m_pView->IsValid()) m_pView->MoveWindow(rect, true);
}

void CWindowMap::Restart() {
  if (!m_pView || !m_bEnabled) return;
  m_pView->ShowWindow(0);
  m_pView->ShowWindow(1);
}

void CWindowMap::OnPageTimer() {
  m_timerPage.stop();
  if (!m_pView || !m_pView->IsCreated()) return;
  if (!m_pView->LoadGoogleMaps(CAppSetting::GetInstance().ReadGoogleUrl(),
                               LoadLangString(textid::kLocaleCode)))
    TRACE("the map script address is not an http(s) address; the map page is not loaded\n");
}
