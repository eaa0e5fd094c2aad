// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/tarvikgrouplistctrl.h"

#include "core/library/listrowtext.h"
#include "widgets/customevents.h"

CTarvikGroupListCtrl::CTarvikGroupListCtrl(QWidget* parent)
    : CTarvikListCtrl(WM_GROUP_DBLCLK, parent) {}

void CTarvikGroupListCtrl::InitList() { SetUpColumns(kGroupColumnCaptionIds, 1, 5); }

int CTarvikGroupListCtrl::AddGroupItem(int group, const std::string& resolution, int64_t startTime,
                                       uint64_t totalMs, uint64_t totalSize, uint8_t flags) {
  GroupRowText texts = GroupRowTexts(group, resolution, startTime, totalMs, totalSize);
  return AppendRow(texts, flags, true) != nullptr ? 1 : 0;
}

// A row outside the list has no item and counts as unchecked; SetCheck ignores such a row.
bool CTarvikGroupListCtrl::GetCheck(int row) const {
  QTreeWidgetItem* item = topLevelItem(row);
  return item != nullptr && item->checkState(0) == Qt::Checked;
}

void CTarvikGroupListCtrl::SetCheck(int row, bool checked) {
  if (QTreeWidgetItem* item = topLevelItem(row)) {
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  }
}
