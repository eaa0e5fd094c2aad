// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/tarvikfilelistctrl.h"

#include "core/library/listrowtext.h"
#include "core/settings/appsetting.h"
#include "stringids.h"
#include "widgets/customevents.h"

CTarvikFileListCtrl::CTarvikFileListCtrl(QWidget* parent)
    : CTarvikListCtrl(WM_FILE_DBLCLK, parent) {}

void CTarvikFileListCtrl::InitList() { SetUpColumns(kFileColumnCaptionIds, 3, 10); }

int CTarvikFileListCtrl::AddFileItem(int group, int indexInGroup, const std::string& folder,
                                     const std::string& fileName, int64_t startTime,
                                     uint32_t durationMs, uint64_t fileSize, uint8_t flags) {
  FileRowText texts =
      FileRowTexts(group, indexInGroup, folder, fileName, startTime, durationMs, fileSize);
  // Reports 0 when the base list returns no row.
  return AppendRow(texts, flags, false) != nullptr ? 1 : 0;
}

namespace {
// The text of a recording that cannot be played: well below the list's own, still readable.
const QColor kGreyedText(112, 118, 128);
constexpr int kGreyedRole = Qt::UserRole + 3;

QString ChannelTitle(Channel channel) {
  switch (channel) {
    case Channel::Front:
      return QString::fromStdString(LoadLangString(textid::kChannelFront));
    case Channel::Rear:
      return QString::fromStdString(LoadLangString(textid::kChannelRear));
    case Channel::Interior:
      return QString::fromStdString(LoadLangString(textid::kChannelInterior));
    case Channel::None:
      break;
  }
  return QString();
}
}  // namespace

void CTarvikFileListCtrl::SetRowNote(int row, const std::string& note, bool greyed) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (item == nullptr) return;
  item->setData(0, Qt::ToolTipRole, QString::fromStdString(note));
  item->setData(0, kGreyedRole, greyed);
  if (!greyed) return;
  for (int column = 0; column < columnCount(); ++column) item->setForeground(column, kGreyedText);
}

QString CTarvikFileListCtrl::GetRowNote(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->data(0, Qt::ToolTipRole).toString() : QString();
}

void CTarvikFileListCtrl::SetRowChannels(int row, const std::vector<Channel>& channels) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (item == nullptr || channels.size() < 2) return;
  item->setData(0, kChannelsRole, static_cast<int>(channels.size()));
  QStringList names;
  for (Channel channel : channels)
    if (const QString name = ChannelTitle(channel); !name.isEmpty()) names << name;
  const QString count = QString::fromStdString(LoadLangString(textid::kChannelCount))
                            .replace(QStringLiteral("%s"), QString::number(channels.size()));
  const QString note = item->data(0, Qt::ToolTipRole).toString();
  const QString tip = count + QStringLiteral(": ") + names.join(QStringLiteral(", "));
  item->setData(0, Qt::ToolTipRole, note.isEmpty() ? tip : note + QLatin1Char('\n') + tip);
}

int CTarvikFileListCtrl::GetRowChannelCount(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->data(0, kChannelsRole).toInt() : 0;
}

bool CTarvikFileListCtrl::IsRowGreyed(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item && item->data(0, kGreyedRole).toBool();
}
