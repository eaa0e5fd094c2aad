/*
 * Turns a recording's data into column texts with FileRowTexts and appends them as a row through
 * the base list, which is constructed with WM_FILE_DBLCLK as its event type.
 */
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
  // Reports 0 when the base list returns no row.
  return AppendRow(texts, flags, false) != nullptr ? 1 : 0;
}
