// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/helpdialog.h"

#include <QDialogButtonBox>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/appstrings.h"
#include "app/playbackreadouts.h"
#include "app/tarvikcontrols.h"
#include "stringids.h"

namespace {

// What each key does; the texts of the right-click menus and gestures follow.
constexpr unsigned kIdPlayPause = 638;
constexpr unsigned kIdSeek = 639;
constexpr unsigned kIdFullWindow = 640;
constexpr unsigned kIdLeaveFullWindow = 641;
constexpr unsigned kIdMute = 642;
constexpr unsigned kIdReloadMap = 643;
constexpr unsigned kIdNextPrevious = 644;
constexpr unsigned kIdIncidentList = 645;
constexpr unsigned kIdClip = 646;
constexpr unsigned kIdHelp = 647;
constexpr unsigned kIdChannels = textid::kHelpChannels;
// {where, what}: right clicks and clicks.
constexpr unsigned kIdTripMenuWhere = 635;
constexpr unsigned kIdPictureWhere = 648;
constexpr unsigned kIdTripMenu = 649;
constexpr unsigned kIdKmlMenuWhere = 650;
constexpr unsigned kIdKmlMenu = 651;
constexpr unsigned kIdTitleMenuWhere = 652;
constexpr unsigned kIdTitleMenu = 653;
constexpr unsigned kIdRouteWhere = 654;
constexpr unsigned kIdPlaysThere = 655;
constexpr unsigned kIdListsWhere = 656;
constexpr unsigned kIdLists = 657;
constexpr unsigned kIdMarksWhere = 658;
constexpr unsigned kIdMarks = 659;
constexpr unsigned kIdTimelineWhere = CPlaybackReadouts::kIdTimelineName;
constexpr unsigned kIdTimeline = CPlaybackReadouts::kIdTimelineHint;
constexpr unsigned kIdCornerWhere = textid::kHelpCornerWhere;
constexpr unsigned kIdCorner = textid::kHelpCornerWhat;

constexpr KeyHelpRow kRows[] = {
    {{Qt::Key_Space, Qt::Key_Return}, false, IDC_PLAY, kIdPlayPause},
    {{Qt::Key_Left, Qt::Key_Right}, true, 0, kIdSeek},
    {{Qt::Key_F11}, false, 0, kIdFullWindow},
    {{Qt::Key_Escape}, false, 0, kIdLeaveFullWindow},
    {{Qt::Key_M}, false, IDC_MUTE, kIdMute},
    {{Qt::Key_F5}, false, 0, kIdReloadMap},
    {{Qt::Key_N, Qt::Key_P}, false, 0, kIdNextPrevious},
    {{Qt::Key_I}, false, 0, kIdIncidentList},
    {{Qt::Key_C}, false, 0, kIdClip},
    {{Qt::Key_V}, false, 0, kIdChannels},
    {{Qt::Key_F1}, false, IDC_HELP, kIdHelp},
};

}  // namespace

std::span<const KeyHelpRow> KeyHelpRows() { return kRows; }

QString KeyName(int key) { return QKeySequence(key).toString(QKeySequence::NativeText); }

QString KeyNames(const KeyHelpRow& row) {
  QStringList names;
  for (int key : row.keys)
    if (key != 0) names << KeyName(key);
  if (row.shift)
    for (int key : row.keys)
      if (key != 0) names << QKeySequence(Qt::SHIFT | key).toString(QKeySequence::NativeText);
  return names.join(QStringLiteral(", "));
}

QString HelpKeyName() { return KeyName(Qt::Key_F1); }

QString ToolTipWithKeys(int control, const QString& tip) {
  for (const KeyHelpRow& row : kRows)
    if (row.control == control && control != 0)
      return tip + QStringLiteral(" (") + KeyNames(row) + QLatin1Char(')');
  return tip;
}

QList<QStringList> HelpEntries() {
  QList<QStringList> entries;
  for (const KeyHelpRow& row : kRows) entries.append({KeyNames(row), Lang(row.textId)});
  const std::pair<unsigned, unsigned> pointer[] = {
      {kIdPictureWhere, kIdFullWindow}, {kIdCornerWhere, kIdCorner},
      {kIdListsWhere, kIdLists},        {kIdTripMenuWhere, kIdTripMenu},
      {kIdKmlMenuWhere, kIdKmlMenu},    {kIdTitleMenuWhere, kIdTitleMenu},
      {kIdRouteWhere, kIdPlaysThere},   {kIdTimelineWhere, kIdTimeline},
      {kIdMarksWhere, kIdMarks}};
  for (const auto& [where, what] : pointer) entries.append({Lang(where), Lang(what)});
  return entries;
}

CHelpDialog::CHelpDialog(QWidget* parent) : QDialog(parent) {
  auto* layout = new QVBoxLayout(this);
  m_pText = new QLabel(this);
  m_pText->setTextFormat(Qt::RichText);
  m_pText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(m_pText);
  auto* buttons = new QDialogButtonBox(this);
  m_pClose = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  Retranslate();
}

void CHelpDialog::Retranslate() {
  setWindowTitle(Lang(kIdCaption));
  m_pClose->setText(CaptionText(Lang(kIdClose)));
  const QList<QStringList> entries = HelpEntries();
  const int keyRows = static_cast<int>(std::size(kRows));
  // One table, so that both parts line up; each part under its heading.
  auto heading = [](unsigned id) {
    return QStringLiteral("<tr><td colspan=\"2\"><h3>") + Lang(id).toHtmlEscaped() +
           QStringLiteral("</h3></td></tr>");
  };
  QString html =
      QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">") + heading(kIdKeysHeading);
  for (int i = 0; i < entries.size(); ++i) {
    if (i == keyRows) html += heading(kIdMouseHeading);
    html += QStringLiteral("<tr><td><b>") + entries[i][0].toHtmlEscaped() +
            QStringLiteral("</b>&nbsp;&nbsp;</td><td>") + entries[i][1].toHtmlEscaped() +
            QStringLiteral("</td></tr>");
  }
  html += QStringLiteral("</table>");
  m_pText->setText(html);
}

QString CHelpDialog::GetText() const {
  QStringList lines;
  for (const QStringList& entry : HelpEntries()) lines << entry.join(QStringLiteral("\t"));
  return lines.join(QLatin1Char('\n'));
}
