// SPDX-License-Identifier: GPL-3.0-or-later
// CTarvikDlg: the time read-outs, the trip timeline and the help button.
#include "app/incidentcommands.h"
#include "app/playbackreadouts.h"
#include "app/tarvikdlg.h"
#include "widgets/gdipbutton.h"

void CTarvikDlg::CreateReadouts() {
  static const std::vector<Incident> kNone;
  m_pReadouts = new CPlaybackReadouts(
      *this, m_videoMountMgr,
      [this](int group) -> const std::vector<Incident>& {
        return m_pIncidents ? m_pIncidents->GetTripIncidents(group) : kNone;
      },
      [this](int group, int64_t tripMs) {
        if (m_pIncidents) m_pIncidents->PlayTripPosition(group, tripMs);
      });
  // A control like the others: the help command's row binds it.
  m_pReadouts->HelpButton()->setObjectName(QString::number(IDC_HELP));
  m_ui.byId.insert(IDC_HELP, m_pReadouts->HelpButton());
}
