// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/playbackreadouts.h"

#include <QDateTime>

#include "app/appstrings.h"
#include "app/helpdialog.h"
#include "app/incidentsdialog.h"
#include "core/library/videomountmgr.h"
#include "imageids.h"
#include "widgets/gdipbutton.h"
#include "widgets/timereadout.h"
#include "widgets/triptimeline.h"

namespace {

constexpr unsigned kIdPeak = 331;
constexpr unsigned kIdStrength = 332;
constexpr unsigned kIdMarks = 347;  // "Incidents: %s"

// The locale's short date with the year written in full, and its short time with seconds.
QString DateTimeFormat(const QLocale& locale) {
  QString date = locale.dateFormat(QLocale::ShortFormat);
  if (!date.contains(QStringLiteral("yyyy")))
    date.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
  QString time = locale.timeFormat(QLocale::ShortFormat);
  if (!time.contains(QLatin1Char('s'))) time.replace(QStringLiteral("mm"), QStringLiteral("mm:ss"));
  return date + QLatin1Char(' ') + time;
}

}  // namespace

CPlaybackReadouts::CPlaybackReadouts(QWidget& window, CVideoMountMgr& library,
                                     TripIncidents incidents, PlayTripAt play)
    : QObject(&window),
      m_library(library),
      m_incidents(std::move(incidents)),
      m_play(std::move(play)) {
  m_pReadout = new CTimeReadout(&window);
  m_pTimeline = new CTripTimeline(&window);
  m_pHelp = new CGdipButton(&window);
  m_pHelp->setText(QStringLiteral("?"));
  m_pHelp->setFocusPolicy(Qt::NoFocus);
  m_pHelp->LoadNormalImage(imageid::kAbout);
  connect(m_pTimeline, &CTripTimeline::SeekRequested, this, [this](qint64 tripMs) {
    if (m_iGroup >= 0 && m_play) m_play(m_iGroup, tripMs);
  });
  Retranslate();
}

void CPlaybackReadouts::Place(const QRect& readout, const QRect& timeline, const QRect& help) {
  m_pReadout->setGeometry(readout);
  m_pTimeline->setGeometry(timeline);
  m_pHelp->setGeometry(help);
}

QRect CPlaybackReadouts::ReadoutRect(const QRect& speedLabel, const QRect& firstSizeButton) {
  const int left = speedLabel.x() + speedLabel.width() + 12;
  const int right = firstSizeButton.x() - 12;
  return QRect(left, 4, std::max(0, right - left), 40);
}

void CPlaybackReadouts::SetVisible(bool visible) {
  m_bVisible = visible;
  m_pReadout->setVisible(visible);
  m_pTimeline->setVisible(visible);
  m_pHelp->setVisible(visible);
}

void CPlaybackReadouts::OnRecordingOpened() {
  const int current = m_library.GetCurrentFile();
  m_iRecording = current;
  m_llLastMs = -1;
  const TripClock clock = TripClockAt(m_library, current, 0);
  m_iGroup = clock.valid ? clock.iGroup : -1;
  std::vector<TripTimelineSegment> segments;
  int currentSegment = -1;
  for (const TripSegment& s : TripSegments(m_library, m_iGroup)) {
    if (s.iRecording == current) currentSegment = static_cast<int>(segments.size());
    segments.push_back({s.llStartMs, s.llLengthMs,
                        QString::fromStdString(m_library.GetFiles()[s.iRecording].strFileName)});
  }
  m_pTimeline->SetTrip(std::move(segments), currentSegment);
  m_pTimeline->SetMarks(m_iGroup >= 0 && m_incidents ? TripMarks(m_library, m_incidents(m_iGroup))
                                                     : IncidentMarkSet{});
  ShowPosition(0);
}

void CPlaybackReadouts::OnIncidentsFound(int group) {
  if (group == m_iGroup && m_incidents)
    m_pTimeline->SetMarks(TripMarks(m_library, m_incidents(group)));
}

void CPlaybackReadouts::ShowPosition(int64_t ms) {
  if (ms < 0) {
    m_llLastMs = -1;
    m_pReadout->SetTexts(QString(), QString());
    m_pTimeline->SetPosition(-1);
    return;
  }
  // Ten times a second with texts that change once a second: only a new whole second (or a
  // new recording) is formatted again.
  const TripClock clock = TripClockAt(m_library, m_iRecording, ms);
  if (!clock.valid) {
    m_pReadout->SetTexts(QString(), QString());
    m_pTimeline->SetPosition(-1);
    return;
  }
  m_pTimeline->SetPosition(clock.llTripMs);
  if (m_llLastMs >= 0 && m_llLastMs / 1000 == clock.llRecordingMs / 1000) return;
  m_llLastMs = clock.llRecordingMs;
  m_pReadout->SetTexts(PositionText(clock), ClockText(clock, InterfaceLocale()));
}

void CPlaybackReadouts::Retranslate() {
  m_pTimeline->setAccessibleName(Lang(kIdTimelineName));
  m_pTimeline->SetHint(Lang(kIdTimelineHint));
  m_pReadout->setAccessibleDescription(Lang(kIdReadoutName));
  const QString tip = Lang(kIdHelpTip) + QStringLiteral(" (") + HelpKeyName() + QLatin1Char(')');
  m_pHelp->setAccessibleName(tip);
  if (m_iGroup >= 0 && m_incidents)
    m_pTimeline->SetMarks(TripMarks(m_library, m_incidents(m_iGroup)));
  // The texts again in the new language.
  if (m_llLastMs >= 0) {
    const int64_t ms = m_llLastMs;
    m_llLastMs = -1;
    ShowPosition(ms);
  }
}

QString CPlaybackReadouts::PositionText(const TripClock& clock) {
  if (!clock.valid) return QString();
  QString text =
      QString::fromStdString(PositionOfLengthText(clock.llRecordingMs, clock.llRecordingLengthMs));
  if (clock.nTripRecordings > 1)
    text += QStringLiteral(" \u00B7 ") +
            QString::fromStdString(SubstitutePath(
                LangStd(kIdTrip), PositionOfLengthText(clock.llTripMs, clock.llTripLengthMs)));
  return text;
}

QString CPlaybackReadouts::ClockText(const TripClock& clock, const QLocale& locale) {
  if (!clock.valid || clock.llFrameUtcMs == kNoStartTime) return QString();
  const QDateTime frame = QDateTime::fromMSecsSinceEpoch(clock.llFrameUtcMs);
  return locale.toString(frame, DateTimeFormat(locale));
}

QString CPlaybackReadouts::IncidentToolTip(const CVideoMountMgr& library,
                                           const Incident& incident) {
  const QStringList cells = CIncidentsDialog::RowTexts(library, incident);
  QString text = cells[CIncidentsDialog::kColKind] + QStringLiteral(" \u00B7 ") +
                 cells[CIncidentsDialog::kColPosition];
  if (!cells[CIncidentsDialog::kColTime].isEmpty())
    text += QStringLiteral(" (") + cells[CIncidentsDialog::kColTime] + QLatin1Char(')');
  if (!cells[CIncidentsDialog::kColPeak].isEmpty())
    text += QLatin1Char('\n') + CaptionText(Lang(kIdPeak)) + QStringLiteral(": ") +
            cells[CIncidentsDialog::kColPeak];
  text += QLatin1Char('\n') + CaptionText(Lang(kIdStrength)) + QStringLiteral(": ") +
          cells[CIncidentsDialog::kColStrength];
  return text;
}

IncidentMarkSet CPlaybackReadouts::TripMarks(const CVideoMountMgr& library,
                                             const std::vector<Incident>& incidents) {
  IncidentMarkSet set;
  QStringList names;
  for (const Incident& incident : incidents) {
    set.marks.push_back({static_cast<double>(incident.llTripMs), incident.kind,
                         IncidentToolTip(library, incident)});
    names << set.marks.back().strToolTip.section(QLatin1Char('\n'), 0, 0);
  }
  // Said as the seek slider says its marks.
  if (!names.isEmpty())
    set.strDescription = QString::fromStdString(
        SubstitutePath(LangStd(kIdMarks), names.join(QStringLiteral(", ")).toStdString()));
  return set;
}
