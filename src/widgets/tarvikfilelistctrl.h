// SPDX-License-Identifier: GPL-3.0-or-later
// The recording list: one row per recording of the library, in library order.
#pragma once

#include "widgets/tarviklistctrl.h"

class CTarvikFileListCtrl : public CTarvikListCtrl, public IFileListCtrl {
  Q_OBJECT

 public:
  explicit CTarvikFileListCtrl(QWidget* parent = nullptr);

  // Once, after the window has given the view its size: six columns of three tenths of the
  // width each, so the list scrolls sideways.
  void InitList();

  void DeleteAllItems() override { ClearRows(); }
  void SetDropHighlight(int row, bool on) override { SetRowHighlight(row, on); }
  void EnsureVisible(int row) override { ShowRow(row); }
  int AddFileItem(int group, int indexInGroup, const std::string& folder,
                  const std::string& fileName, int64_t startTime, uint32_t durationMs,
                  uint64_t fileSize, uint8_t flags) override;
  // The note is the row's tooltip; a greyed row is drawn in a dim text colour.
  void SetRowNote(int row, const std::string& note, bool greyed) override;
  QString GetRowNote(int row) const;
  // A row of several channels carries a small mark and says how many in its tooltip.
  void SetRowChannels(int row, const std::vector<Channel>& channels) override;
  int GetRowChannelCount(int row) const;  // 0 for a row of one channel
  bool IsRowGreyed(int row) const;
};
