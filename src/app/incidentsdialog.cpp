// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/incidentsdialog.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/appstrings.h"
#include "app/tarvikcontrols.h"
#include "core/library/trackformat.h"
#include "core/library/videomountmgr.h"
#include "core/recording/timeutil.h"
#include "stringids.h"
#include "widgets/incidentmarks.h"

namespace {

constexpr unsigned kTextColumns[CIncidentsDialog::kColCount] = {
    textid::kIncidentTime, textid::kIncidentRecording, textid::kIncidentPosition,
    textid::kIncidentKind, textid::kIncidentPeak,      textid::kIncidentStrength};

// m:ss (h:mm:ss from an hour on) of a position in a recording.
QString Position(int64_t ms) {
  // A negative position counts as 0 and the part of a second is dropped: 3725900 ms gives 3725 s,
  // shown as 1:02:05, and 59999 ms shows as 0:59.
  const int64_t s = std::max<int64_t>(0, ms) / 1000;
  if (s >= 3600)
    return QString::asprintf("%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                             static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  return QString::asprintf("%lld:%02lld", static_cast<long long>(s / 60),
                           static_cast<long long>(s % 60));
}

}  // namespace

CIncidentsDialog::CIncidentsDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("IncidentsDialog"));
  m_pList = new QTreeWidget(this);
  m_pList->setObjectName(QStringLiteral("IncidentList"));
  m_pList->setColumnCount(kColCount);
  m_pList->setRootIsDecorated(false);
  m_pList->setUniformRowHeights(true);
  m_pList->setAllColumnsShowFocus(true);
  m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
  m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_pPlay = new QPushButton(this);
  m_pSaveClip = new QPushButton(this);
  m_pClose = new QPushButton(this);
  m_pPlay->setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_pPlay);
  buttons->addWidget(m_pSaveClip);
  buttons->addStretch(1);
  buttons->addWidget(m_pClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_pList, 1);
  layout->addLayout(buttons);
  resize(640, 320);

  connect(m_pList, &QTreeWidget::itemActivated, this, [this] { PlayCurrent(); });
  connect(m_pPlay, &QPushButton::clicked, this, [this] { PlayCurrent(); });
  connect(m_pSaveClip, &QPushButton::clicked, this, [this] {
    const int row = SelectedIncident();
    if (row >= 0) emit saveClipRequested(m_iGroup, row);
  });
  connect(m_pClose, &QPushButton::clicked, this, &QDialog::close);
  RetranslateUi();
}

void CIncidentsDialog::RetranslateUi() {
  QStringList headers;
  for (unsigned id : kTextColumns) headers << Lang(id);
  m_pList->setHeaderLabels(headers);
  m_pList->setAccessibleName(Lang(textid::kIncidentsListName));
  m_pPlay->setText(Lang(textid::kIncidentPlay));
  m_pSaveClip->setText(Lang(textid::kIncidentSaveClip));
  m_pClose->setText(Lang(textid::kIncidentsClose));
  // The numbers are right-aligned, and so are their captions.
  for (int column : {static_cast<int>(kColPeak), static_cast<int>(kColStrength)})
    m_pList->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
  // The trip as the trip list names it.
  if (m_iGroup >= 0)
    setWindowTitle(Lang(textid::kIncidentsTitle).replace(QStringLiteral("%s"), TripName(m_iGroup)));
}

QString CIncidentsDialog::TripName(int group) { return QStringLiteral("G%1").arg(group); }

QString CIncidentsDialog::KindText(const Incident& incident) {
  const QString kind = Lang(IncidentKindStringId(incident.kind));
  return incident.bLocked ? Lang(textid::kIncidentJoinedLocked).replace(QStringLiteral("%s"), kind)
                          : kind;
}

QStringList CIncidentsDialog::RowTexts(const CVideoMountMgr& library, const Incident& incident) {
  QStringList cells;
  for (int c = 0; c < kColCount; ++c) cells << QString();
  if (incident.iRecording < 0 || incident.iRecording >= library.GetFileCount()) return cells;
  const _IMAGEFILES& file = library.GetFiles()[incident.iRecording];
  if (file.info.tmBegin != 0)
    cells[kColTime] = QString::fromStdString(
        FormatLocalTime(file.info.tmBegin + incident.llMs / 1000, "%H:%M:%S"));
  cells[kColRecording] = QString::fromStdString(file.strFileName);
  cells[kColPosition] = Position(incident.llMs);
  cells[kColKind] = KindText(incident);
  if (incident.unit != IncidentUnit::None) {
    const int decimals = incident.unit == IncidentUnit::G ? 2 : 0;
    // G as the chart writes it; the command line keeps the machine-readable "g".
    const QString unit =
        incident.unit == IncidentUnit::Degrees ? QStringLiteral("°")
        : incident.unit == IncidentUnit::G
            ? QStringLiteral(" G")
            : QStringLiteral(" ") + QString::fromUtf8(IncidentUnitName(incident.unit));
    cells[kColPeak] = LocalNumber(incident.dblPeak, decimals) + unit;
  }
  // How many times its threshold the peak was.
  cells[kColStrength] = LocalNumber(incident.dblStrength, 2) + QStringLiteral(" \u00D7");
  return cells;
}

void CIncidentsDialog::SetIncidents(const CVideoMountMgr& library, int group,
                                    const std::vector<Incident>& list) {
  // Filled again for the same trip (a recording started from it), the row chosen stays.
  const int keep = group == m_iGroup ? std::max(0, SelectedIncident()) : 0;
  m_iGroup = group;
  m_pList->clear();
  m_bEmpty = list.empty();
  for (const Incident& incident : list) {
    auto* item = new QTreeWidgetItem(m_pList, RowTexts(library, incident));
    QPixmap swatch(10, 10);
    swatch.fill(IncidentKindColour(incident.kind));
    item->setIcon(kColKind, QIcon(swatch));
    item->setTextAlignment(kColStrength, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(kColPeak, Qt::AlignRight | Qt::AlignVCenter);
  }
  if (m_bEmpty) {
    // A row saying so reads better, to eyes and to screen readers, than an empty list.
    auto* item = new QTreeWidgetItem(m_pList, QStringList{Lang(textid::kNoIncidents)});
    item->setFlags(Qt::ItemIsEnabled);
    item->setFirstColumnSpanned(true);
  } else {
    m_pList->setCurrentItem(
        m_pList->topLevelItem(std::min(keep, m_pList->topLevelItemCount() - 1)));
  }
  m_pPlay->setEnabled(!m_bEmpty);
  m_pSaveClip->setEnabled(!m_bEmpty);
  for (int c = 0; c < kColCount; ++c) m_pList->resizeColumnToContents(c);
  RetranslateUi();
}

void CIncidentsDialog::SetSearching(int group) {
  m_iGroup = group;
  m_pList->clear();
  m_bEmpty = true;
  auto* item = new QTreeWidgetItem(m_pList, QStringList{Lang(textid::kIncidentsSearching)});
  item->setFlags(Qt::ItemIsEnabled);
  item->setFirstColumnSpanned(true);
  m_pPlay->setEnabled(false);
  m_pSaveClip->setEnabled(false);
  RetranslateUi();
}

int CIncidentsDialog::SelectedIncident() const {
  // The row with the "none" text is a real tree item at index 0; without this check it would pass
  // for the first incident.
  if (m_bEmpty) return -1;
  QTreeWidgetItem* item = m_pList->currentItem();
  return item ? m_pList->indexOfTopLevelItem(item) : -1;
}

void CIncidentsDialog::PlayCurrent() {
  const int row = SelectedIncident();
  if (row < 0) return;
  emit playRequested(m_iGroup, row);
  // The driver asked to watch: the list must not stay over the picture.
  MoveAside();
}

void CIncidentsDialog::MoveAside() {
  const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
  if (!window || !isVisible()) return;
  const QRect main = window->frameGeometry();
  const QWidget* video = window->findChild<QWidget*>(QString::number(IDC_VIDEO));
  const QRect picture =
      video && video->isVisible() ? QRect(video->mapToGlobal(QPoint(0, 0)), video->size()) : main;
  const QScreen* screen = window->screen();
  const QRect room = screen ? screen->availableGeometry() : main;
  QRect box = frameGeometry();
  const QSize frame = box.size() - size();  // the manager's decoration around the dialog
  if (room.right() - main.right() >= box.width()) {
    box.moveTopLeft(QPoint(main.right() + 1, main.top()));
  } else if (main.left() - room.left() >= box.width()) {
    box.moveTopRight(QPoint(main.left() - 1, main.top()));
  } else {
    // Below the picture, over the trip and file lists, as tall as the room there allows.
    const int top = picture.bottom() + 1;
    const int height = std::max(minimumSizeHint().height() + frame.height(),
                                std::min(box.height(), room.bottom() - top + 1));
    box = QRect(QPoint(std::max(room.left(), main.right() - box.width() + 1), top),
                QSize(box.width(), height));
    resize(box.size() - frame);
  }
  move(box.topLeft());
}
