// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/tarvikfilelistctrl.h"

#include "core/library/listrowtext.h"
#include "widgets/customevents.h"

CTarvikFileListCtrl::CTarvikFileListCtrl(QWidget* parent)
    : CTarvikListCtrl(WM_FILE_DBLCLK, parent) {}

void CTarvikFileListCtrl::InitList() { SetUpColumns(kFileColumnCaptionIds, 3, 10); }

int CTarvikFileListCtrl::AddFileItem(int group, int indexInGroup, const std::string& folder,
                                     const std::string& fileName, int64_t startTime,
                                     uint32_t durationMs, uint64_t fileSize, uint8_t flags) {
  FileRowText texts =
      FileRowTexts(group, indexInGroup, folder, fileName, startTime, durationMs, fileSize);
  return AppendRow(texts, flags, false) != nullptr ? 1 : 0;
}

namespace {
// The text of a recording that cannot be played: well below the list's own, still readable.
const QColor kGreyedText(112, 118, 128);
constexpr int kGreyedRole = Qt::UserRole + 3;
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

bool CTarvikFileListCtrl::IsRowGreyed(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item && item->data(0, kGreyedRole).toBool();
}
