// SPDX-License-Identifier: GPL-3.0-or-later
// CTarvikGroupListCtrl: the list of trips, with a check box per row that picks trips for
// delete, unlock and copy.
#pragma once

#include <string>

#include "core/library/libraryviews.h"
#include "widgets/tarviklistctrl.h"

class CTarvikGroupListCtrl : public CTarvikListCtrl, public IGroupListCtrl {
  Q_OBJECT

 public:
  explicit CTarvikGroupListCtrl(QWidget* parent = nullptr);

  // Once, after the window has given the view its size: columns of a fifth of the width each.
  void InitList();

  void DeleteAllItems() override { ClearRows(); }
  void SetDropHighlight(int row, bool on) override { SetRowHighlight(row, on); }
  void EnsureVisible(int row) override { ShowRow(row); }
  int AddGroupItem(int group, const std::string& resolution, int64_t startTime, uint64_t totalMs,
                   uint64_t totalSize, uint8_t flags) override;
  bool GetCheck(int row) const override;
  // Ticks or clears a row's check box as a click would.
  void SetCheck(int row, bool checked);
};
