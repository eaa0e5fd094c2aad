// SPDX-License-Identifier: GPL-3.0-or-later
// CTarvikListCtrl: what the two report-style lists of the recording library share (the trips
// and the recordings). The library appends the rows in its own order, so row i is always
// item i: no sorting, no editing.
#pragma once

#include <QTreeWidget>
#include <array>
#include <cstdint>
#include <span>

#include "core/library/libraryviews.h"

// What both lists share: the dark report look, padlock images per flags value, the current row
// marked apart from the selection, captions from the string tables, and double-clicks told to
// the window as an event carrying the row (-1 outside the rows).
class CTarvikListCtrl : public QTreeWidget {
  Q_OBJECT

 public:
  // The item data role that marks the current row (bool, on column 0).
  static constexpr int kDropHighlightRole = Qt::UserRole + 1;
  // The padlock image index, i.e. the row's flags (int, on column 0).
  static constexpr int kFlagsRole = Qt::UserRole + 2;
  static constexpr int kImageSize = 24;
  // How many channels the row's moment has (int, on column 0); none: one.
  static constexpr int kChannelsRole = Qt::UserRole + 4;

  // Where double-click events go; the parent widget when none is set.
  void SetNotifyTarget(QObject* target) { m_pNotifyTarget = target; }

  // Reloads every caption in the current interface language; widths stay.
  void UpdateColumnText();

  bool IsDropHighlighted(int row) const;
  int GetRowFlags(int row) const;  // -1 for a row that does not exist
  QString GetCellText(int row, int column) const;

  // The padlock picture for a flags value (0 none, 1 G, 2 M, 3 G and M; higher bits ignored);
  // the empty one is transparent so that every row's text starts at the same place.
  static QIcon PadlockIcon(uint8_t flags);

  // True when a cell's text or a column's caption is wider than its column, so that it is
  // shown cut (a cell in the middle) and whole in a tooltip.
  bool IsCellTextCut(int row, int column) const;
  bool IsCaptionCut(int column) const;

 protected:
  CTarvikListCtrl(int dblClickEventType, QWidget* parent);

  // Columns with widths of numerator/denominator of the view's width at this moment.
  void SetUpColumns(std::span<const unsigned> captionIds, int widthNumerator, int widthDenominator);
  QTreeWidgetItem* AppendRow(std::span<const std::string> texts, uint8_t flags, bool checkable);

  void ClearRows();
  void SetRowHighlight(int row, bool on);
  void ShowRow(int row);

  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int m_iDblClickEventType;
  QObject* m_pNotifyTarget = nullptr;
  int ViewWidth() const;
  void OnSectionResized(int column, int oldSize, int newSize);

  std::vector<unsigned> m_captionIds;
  // Each column's share of the view's width: set up by SetUpColumns, changed by the user's
  // drags of a caption's edge, kept when the view grows or shrinks.
  std::vector<double> m_columnShares;
  int m_nSharesWidth = 0;  // the view width the columns were last fitted to
  bool m_bStretching = false;
  std::array<QIcon, 4> m_padlocks;  // drawn once per view, shared by its rows
};
