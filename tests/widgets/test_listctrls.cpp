// SPDX-License-Identifier: GPL-3.0-or-later
// The trip and recording lists as the library drives them: rows in library order with the
// shared row texts, padlocks per flags value, check boxes, the current-row mark apart from the
// selection, double-clicks told to the window, and captions that follow the language.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <vector>

#include "core/library/listrowtext.h"
#include "core/library/videomountmgr.h"
#include "core/settings/appsetting.h"
#include "widgets/customevents.h"
#include "widgets/tarvikfilelistctrl.h"
#include "widgets/tarvikgrouplistctrl.h"

namespace {

// The window as the lists see it: it only records what they send.
class EventRecorder : public QWidget {
 public:
  struct Received {
    int type;
    std::intptr_t wParam;
    std::intptr_t lParam;
  };
  std::vector<Received> received;

 protected:
  bool event(QEvent* e) override {
    if (const int type = e->type(); type >= kFirstWindowMessage && type <= kLastWindowMessage) {
      auto* te = static_cast<CTarvikEvent*>(e);
      received.push_back({static_cast<int>(e->type()), te->wParam(), te->lParam()});
      return true;
    }
    return QWidget::event(e);
  }
};

struct GroupRow {
  int group;
  const char* resolution;
  int64_t start;
  uint64_t totalMs;
  uint64_t totalSize;
  uint8_t flags;
};

struct FileRow {
  int group;
  int index;
  const char* folder;
  const char* name;
  int64_t start;
  uint32_t durationMs;
  uint64_t size;
  uint8_t flags;
};

const GroupRow kGroups[] = {
    {0, "1080P", 1700000000, 59999, 1048575, 0},
    {1, "720P", 1700003600, 180000, 1048576, 1},
    {2, "1296P", 1700007200, 1000, 5u * 1048576u + 7, 2},
    {3, "1080P", 1700010800, 0, 0, 3},
};

const FileRow kFiles[] = {
    {0, 0, "/media/card/DCIM/", "FILE0001.MP4", 1700000000, 59999, 1048575, 0},
    {1, 0, "/media/card/DCIM/", "FILG0002.MP4", 1700003600, 60000, 1048576, 1},
    {1, 1, "/media/card/DCIM/", "FILE0003.MP4", 1700003660, 60000, 2097152, 2},
    {1, 2, "/media/card/EVENT/", "FILG0004.MP4", 1700003720, 1500, 3u * 1048576u, 3},
};

class ListCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.resize(900, 500);
    groups_ = new CTarvikGroupListCtrl(&window_);
    files_ = new CTarvikFileListCtrl(&window_);
    groups_->setGeometry(0, 0, 500, 240);
    files_->setGeometry(0, 250, 600, 240);
    groups_->InitList();
    files_->InitList();
    for (const GroupRow& g : kGroups) {
      ASSERT_EQ(
          groups_->AddGroupItem(g.group, g.resolution, g.start, g.totalMs, g.totalSize, g.flags),
          1);
    }
    for (const FileRow& f : kFiles) {
      ASSERT_EQ(files_->AddFileItem(f.group, f.index, f.folder, f.name, f.start, f.durationMs,
                                    f.size, f.flags),
                1);
    }
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }

  // Centre of a cell in viewport coordinates.
  static QPoint CellCentre(CTarvikListCtrl* list, int row, int column) {
    return QPoint(list->columnViewportPosition(column) + list->columnWidth(column) / 2,
                  list->visualItemRect(list->topLevelItem(row)).center().y());
  }

  EventRecorder window_;
  CTarvikGroupListCtrl* groups_ = nullptr;
  CTarvikFileListCtrl* files_ = nullptr;
};

TEST_F(ListCtrlTest, RowsAreTheLibraryInOrderWithTheSharedTexts) {
  ASSERT_EQ(groups_->topLevelItemCount(), 4);
  ASSERT_EQ(groups_->columnCount(), kGroupColumnCount);
  for (int row = 0; row < 4; ++row) {
    const GroupRow& g = kGroups[row];
    GroupRowText expected = GroupRowTexts(g.group, g.resolution, g.start, g.totalMs, g.totalSize);
    for (int column = 0; column < kGroupColumnCount; ++column) {
      EXPECT_EQ(groups_->GetCellText(row, column).toStdString(), expected[column])
          << "group row " << row << " column " << column;
    }
  }
  ASSERT_EQ(files_->topLevelItemCount(), 4);
  ASSERT_EQ(files_->columnCount(), kFileColumnCount);
  for (int row = 0; row < 4; ++row) {
    const FileRow& f = kFiles[row];
    FileRowText expected =
        FileRowTexts(f.group, f.index, f.folder, f.name, f.start, f.durationMs, f.size);
    for (int column = 0; column < kFileColumnCount; ++column) {
      EXPECT_EQ(files_->GetCellText(row, column).toStdString(), expected[column])
          << "file row " << row << " column " << column;
    }
  }
  // A few cells spelled out, so that a wrong column order in both places still shows.
  EXPECT_EQ(groups_->GetCellText(0, 0), "G0");
  EXPECT_EQ(groups_->GetCellText(0, 4), " 0 MB");
  EXPECT_EQ(groups_->GetCellText(1, 4), " 1 MB");
  EXPECT_EQ(groups_->GetCellText(0, 3), " 59 s ");
  EXPECT_EQ(files_->GetCellText(3, 0), "G1-2");
  EXPECT_EQ(files_->GetCellText(3, 1), "FILG0004.MP4");
  EXPECT_EQ(files_->GetCellText(3, 5), "/media/card/EVENT/");

  // Rows are never reordered: no sorting, no editing.
  EXPECT_FALSE(groups_->isSortingEnabled());
  EXPECT_EQ(files_->editTriggers(), QAbstractItemView::NoEditTriggers);

  files_->DeleteAllItems();
  groups_->DeleteAllItems();
  EXPECT_EQ(files_->topLevelItemCount(), 0);
  EXPECT_EQ(groups_->topLevelItemCount(), 0);
  EXPECT_EQ(files_->columnCount(), kFileColumnCount);
}

// Screen readers (and the end-to-end tests) read the rows cell by cell.
TEST_F(ListCtrlTest, CellsAndCheckBoxesAreReadableThroughAccessibility) {
  groups_->SetCheck(1, true);
  QAccessibleInterface* files = QAccessible::queryAccessibleInterface(files_);
  QAccessibleInterface* groups = QAccessible::queryAccessibleInterface(groups_);
  ASSERT_NE(files, nullptr);
  ASSERT_NE(groups, nullptr);
  QAccessibleTableInterface* fileTable = files->tableInterface();
  QAccessibleTableInterface* groupTable = groups->tableInterface();
  ASSERT_NE(fileTable, nullptr);
  ASSERT_NE(groupTable, nullptr);
  EXPECT_EQ(fileTable->rowCount(), 4);
  EXPECT_EQ(fileTable->columnCount(), kFileColumnCount);
  EXPECT_EQ(fileTable->columnDescription(1), "File Name");
  EXPECT_EQ(fileTable->cellAt(3, 0)->text(QAccessible::Name), "G1-2");
  EXPECT_EQ(fileTable->cellAt(3, 1)->text(QAccessible::Name), "FILG0004.MP4");
  EXPECT_EQ(groupTable->cellAt(2, 1)->text(QAccessible::Name), "1296P");
  for (int row = 0; row < 4; ++row) {
    QAccessible::State state = groupTable->cellAt(row, 0)->state();
    EXPECT_TRUE(state.checkable) << row;
    EXPECT_EQ(static_cast<bool>(state.checked), row == 1) << row;
  }
}

TEST_F(ListCtrlTest, ColumnWidthsAreFractionsOfTheViewAtInitialisation) {
  const int groupWidth = groups_->width() - 2 * groups_->frameWidth();
  const int fileWidth = files_->width() - 2 * files_->frameWidth();
  for (int column = 0; column < kGroupColumnCount; ++column) {
    EXPECT_EQ(groups_->columnWidth(column), groupWidth / 5);
  }
  for (int column = 0; column < kFileColumnCount; ++column) {
    EXPECT_EQ(files_->columnWidth(column), fileWidth * 3 / 10);
  }
  // Six columns of three tenths are wider than the view: it scrolls sideways.
  EXPECT_GT(files_->header()->length(), files_->viewport()->width());
}

// The window grows: each column keeps its share of the list, a caption edge the user dragged
// included, and the smaller list gets the first widths back.
TEST_F(ListCtrlTest, ColumnsStretchWithTheList) {
  const int view = files_->width() - 2 * files_->frameWidth();
  files_->header()->resizeSection(1, view / 5);  // as a drag of the caption's edge does
  const auto widths = [this] {
    std::vector<int> w;
    for (int c = 0; c < kFileColumnCount; ++c) w.push_back(files_->columnWidth(c));
    return w;
  };
  const std::vector<int> before = widths();
  files_->resize(files_->width() * 2, files_->height());
  ASSERT_TRUE(QTest::qWaitFor([&] { return files_->columnWidth(0) != before[0]; }));
  const std::vector<int> wide = widths();
  for (int c = 0; c < kFileColumnCount; ++c) EXPECT_NEAR(wide[c], 2 * before[c], 1) << c;
  files_->resize(files_->width() / 2, files_->height());
  ASSERT_TRUE(QTest::qWaitFor([&] { return files_->columnWidth(0) == before[0]; }));
  EXPECT_EQ(widths(), before);
}

TEST_F(ListCtrlTest, PadlockPerFlagsValue) {
  QImage images[4];
  for (int flags = 0; flags < 4; ++flags) {
    SCOPED_TRACE(flags);
    EXPECT_EQ(groups_->GetRowFlags(flags), kGroups[flags].flags);
    EXPECT_EQ(files_->GetRowFlags(flags), kFiles[flags].flags);
    QIcon icon = files_->topLevelItem(flags)->icon(0);
    ASSERT_FALSE(icon.isNull());
    images[flags] =
        icon.pixmap(QSize(24, 24), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(images[flags].size(), QSize(24, 24));
    EXPECT_EQ(images[flags], CTarvikListCtrl::PadlockIcon(flags)
                                 .pixmap(QSize(24, 24), 1.0)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32));
  }
  // Flags 0 shows nothing; the three locks are three different pictures.
  bool anyOpaque = false;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) anyOpaque |= qAlpha(images[0].pixel(x, y)) != 0;
  }
  EXPECT_FALSE(anyOpaque);
  EXPECT_NE(images[1], images[0]);
  EXPECT_NE(images[1], images[2]);
  EXPECT_NE(images[1], images[3]);
  EXPECT_NE(images[2], images[3]);
  // The group of an event and a read-only recording shows the G+M lock.
  EXPECT_EQ(groups_->topLevelItem(3)
                ->icon(0)
                .pixmap(QSize(24, 24), 1.0)
                .toImage()
                .convertToFormat(QImage::Format_ARGB32),
            images[3]);
}

TEST_F(ListCtrlTest, GroupRowsHaveCheckBoxesThatClicksTick) {
  for (int row = 0; row < 4; ++row) EXPECT_FALSE(groups_->GetCheck(row));
  EXPECT_FALSE(groups_->GetCheck(-1));
  EXPECT_FALSE(groups_->GetCheck(4));
  EXPECT_FALSE(files_->topLevelItem(0)->flags() & Qt::ItemIsUserCheckable);

  // The check box sits at the start of the first cell.
  QRect rowRect = groups_->visualItemRect(groups_->topLevelItem(2));
  QStyleOptionViewItem option;
  option.initFrom(groups_);
  option.rect = QRect(groups_->columnViewportPosition(0), rowRect.top(), groups_->columnWidth(0),
                      rowRect.height());
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  QRect box =
      groups_->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, groups_);
  QTest::mouseClick(groups_->viewport(), Qt::LeftButton, {}, box.center());
  EXPECT_TRUE(groups_->GetCheck(2));
  EXPECT_FALSE(groups_->GetCheck(1));
  QTest::mouseClick(groups_->viewport(), Qt::LeftButton, {}, box.center());
  EXPECT_FALSE(groups_->GetCheck(2));

  groups_->SetCheck(0, true);
  groups_->SetCheck(3, true);
  EXPECT_TRUE(groups_->GetCheck(0));
  EXPECT_TRUE(groups_->GetCheck(3));
  EXPECT_FALSE(groups_->GetCheck(1));
  // Ticking a row does not make it current.
  EXPECT_FALSE(groups_->IsDropHighlighted(0));
}

TEST_F(ListCtrlTest, CurrentRowMarkIsApartFromTheSelection) {
  files_->SetDropHighlight(1, true);
  QTest::mouseClick(files_->viewport(), Qt::LeftButton, {}, CellCentre(files_, 3, 1));
  ASSERT_EQ(files_->selectedItems().size(), 1);
  EXPECT_EQ(files_->indexOfTopLevelItem(files_->selectedItems().front()), 3);
  for (int row = 0; row < 4; ++row) EXPECT_EQ(files_->IsDropHighlighted(row), row == 1) << row;

  // Moving the mark leaves the selection; marks outside the rows are ignored.
  files_->SetDropHighlight(1, false);
  files_->SetDropHighlight(2, true);
  files_->SetDropHighlight(7, true);
  files_->SetDropHighlight(-1, true);
  EXPECT_EQ(files_->indexOfTopLevelItem(files_->selectedItems().front()), 3);
  for (int row = 0; row < 4; ++row) EXPECT_EQ(files_->IsDropHighlighted(row), row == 2) << row;

  // Drawn differently: the marked row, the selected row and a plain row have three looks.
  QImage shot = files_->viewport()->grab().toImage();
  auto pixelOf = [&](int row) {
    QRect r = files_->visualItemRect(files_->topLevelItem(row));
    return shot.pixelColor(files_->columnViewportPosition(1) + files_->columnWidth(1) - 6,
                           r.top() + 3);
  };
  QColor marked = pixelOf(2), selected = pixelOf(3), plain = pixelOf(0);
  EXPECT_NE(marked, selected);
  EXPECT_NE(marked, plain);
  EXPECT_NE(selected, plain);
  // Warm mark, blue selection.
  EXPECT_GT(marked.red(), marked.blue());
  EXPECT_GT(selected.blue(), selected.red());
}

TEST_F(ListCtrlTest, DoubleClicksTellTheWindowTheRow) {
  struct Case {
    CTarvikListCtrl* list;
    int row;  // -1: below the last row
    int expectedType;
  };
  const Case cases[] = {
      {groups_, 0, WM_GROUP_DBLCLK}, {groups_, 3, WM_GROUP_DBLCLK}, {groups_, -1, WM_GROUP_DBLCLK},
      {files_, 2, WM_FILE_DBLCLK},   {files_, -1, WM_FILE_DBLCLK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.expectedType << " row " << c.row);
    window_.received.clear();
    QPoint at =
        c.row >= 0 ? CellCentre(c.list, c.row, 2) : QPoint(20, c.list->viewport()->height() - 4);
    QTest::mouseDClick(c.list->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(window_.received.size(), 1u);
    EXPECT_EQ(window_.received[0].type, c.expectedType);
    EXPECT_EQ(window_.received[0].wParam, c.row);
    EXPECT_EQ(window_.received[0].lParam, 0);
  }
  // A double-click does not tick a check box nor mark a row current.
  for (int row = 0; row < 4; ++row) {
    EXPECT_FALSE(groups_->GetCheck(row));
    EXPECT_FALSE(groups_->IsDropHighlighted(row));
  }

  // Sent to the chosen target when the window puts the lists in a container of their own.
  EventRecorder other;
  files_->SetNotifyTarget(&other);
  window_.received.clear();
  QTest::mouseDClick(files_->viewport(), Qt::LeftButton, {}, CellCentre(files_, 1, 0));
  EXPECT_TRUE(window_.received.empty());
  ASSERT_EQ(other.received.size(), 1u);
  EXPECT_EQ(other.received[0].wParam, 1);
}

TEST_F(ListCtrlTest, DamagedRecordingIsGreyedWithItsReasonAndDoesNotPlay) {
  ASSERT_EQ(files_->AddFileItem(2, 0, "/media/card/DCIM/", "FILE0005.MP4", 1700010800, 0, 0,
                                kFlagDamaged),
            1);
  files_->SetRowNote(4, "Damaged: the file is empty", true);
  files_->SetRowNote(2, "The telemetry of this recording is damaged", false);
  files_->SetRowNote(9, "no such row", true);  // ignored
  EXPECT_TRUE(files_->IsRowGreyed(4));
  EXPECT_FALSE(files_->IsRowGreyed(2));
  EXPECT_FALSE(files_->IsRowGreyed(0));
  EXPECT_EQ(files_->GetRowFlags(4), kFlagDamaged);

  auto tooltipAt = [&](int row, int column) {
    const QRect cell = files_->visualRect(files_->model()->index(row, column));
    QHelpEvent help(QEvent::ToolTip, cell.center(), files_->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(files_->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
  };
  EXPECT_EQ(tooltipAt(4, 1), "Damaged: the file is empty");
  EXPECT_EQ(tooltipAt(2, 2), "The telemetry of this recording is damaged");
  QToolTip::hideText();

  // The greyed row's name is drawn darker than a playable one's.
  const QImage shot = files_->viewport()->grab().toImage();
  auto lightest = [&](int row) {
    const QRect cell = files_->visualRect(files_->model()->index(row, 1));
    const qreal dpr = shot.devicePixelRatio();
    int most = 0;
    for (int y = cell.top(); y < cell.bottom(); ++y)
      for (int x = cell.left(); x < cell.right(); ++x)
        most = std::max(most, qGray(shot.pixel(int(x * dpr), int(y * dpr))));
    return most;
  };
  EXPECT_LT(lightest(4) + 40, lightest(0));

  // A double-click on it asks nothing of the window's player.
  window_.received.clear();
  QTest::mouseDClick(files_->viewport(), Qt::LeftButton, {}, CellCentre(files_, 4, 1));
  ASSERT_EQ(window_.received.size(), 1u);
  EXPECT_EQ(window_.received[0].wParam, -1);
}

TEST_F(ListCtrlTest, MomentOfSeveralChannelsIsMarkedWithItsCountInTheTooltip) {
  files_->SetRowNote(1, "The telemetry of this recording is damaged", false);
  files_->SetRowChannels(1, {Channel::Front, Channel::Rear});
  files_->SetRowChannels(2, {Channel::Front, Channel::Rear, Channel::Interior});
  files_->SetRowChannels(3, {Channel::Front});  // one channel: no mark
  EXPECT_EQ(files_->GetRowChannelCount(0), 0);
  EXPECT_EQ(files_->GetRowChannelCount(1), 2);
  EXPECT_EQ(files_->GetRowChannelCount(2), 3);
  EXPECT_EQ(files_->GetRowChannelCount(3), 0);
  // The note stays, the channels follow it.
  EXPECT_EQ(files_->GetRowNote(1).toStdString(),
            "The telemetry of this recording is damaged\n2 channels: Front, Rear");
  EXPECT_EQ(files_->GetRowNote(2).toStdString(), "3 channels: Front, Rear, Interior");
  EXPECT_TRUE(files_->GetRowNote(3).isEmpty());

  // The mark is drawn at the right end of the first cell of the marked rows only.
  const QImage shot = files_->viewport()->grab().toImage();
  auto markPixels = [&](int row) {
    const QRect cell = files_->visualRect(files_->model()->index(row, 0));
    const qreal dpr = shot.devicePixelRatio();
    int count = 0;
    for (int y = cell.top(); y < cell.bottom(); ++y)
      for (int x = cell.right() - 20; x < cell.right(); ++x) {
        const QColor c = shot.pixelColor(int(x * dpr), int(y * dpr));
        if (c.blue() > 180 && c.red() < 160) ++count;
      }
    return count;
  };
  EXPECT_GT(markPixels(1), 20);
  EXPECT_GT(markPixels(2), 20);
  EXPECT_EQ(markPixels(0), 0);
  EXPECT_EQ(markPixels(3), 0);
}

TEST_F(ListCtrlTest, CaptionsFollowTheLanguageWhileWidthsAndRowsStay) {
  CAppSetting& setting = CAppSetting::GetInstance();
  const int german = CLanguage::FindCode("GER");
  ASSERT_GE(german, 0);
  for (int column = 0; column < kFileColumnCount; ++column) {
    EXPECT_EQ(files_->headerItem()->text(column).toStdString(),
              LoadLangStringFor(kEnglishLangId, kFileColumnCaptionIds[column]));
  }
  files_->setColumnWidth(1, 222);  // as a user would drag it
  std::vector<int> groupWidths, fileWidths;
  for (int c = 0; c < kGroupColumnCount; ++c) groupWidths.push_back(groups_->columnWidth(c));
  for (int c = 0; c < kFileColumnCount; ++c) fileWidths.push_back(files_->columnWidth(c));

  ASSERT_TRUE(setting.SaveLanguage(german));
  groups_->UpdateColumnText();
  files_->UpdateColumnText();
  const uint16_t germanId = setting.GetLangId();
  EXPECT_EQ(groups_->headerItem()->text(0), "Gruppe");
  for (int c = 0; c < kGroupColumnCount; ++c) {
    EXPECT_EQ(groups_->headerItem()->text(c).toStdString(),
              LoadLangStringFor(germanId, kGroupColumnCaptionIds[c]));
    EXPECT_EQ(groups_->columnWidth(c), groupWidths[c]);
  }
  for (int c = 0; c < kFileColumnCount; ++c) {
    EXPECT_EQ(files_->headerItem()->text(c).toStdString(),
              LoadLangStringFor(germanId, kFileColumnCaptionIds[c]));
    EXPECT_EQ(files_->columnWidth(c), fileWidths[c]);
  }
  EXPECT_EQ(files_->topLevelItemCount(), 4);
  EXPECT_EQ(files_->GetCellText(3, 0), "G1-2");

  ASSERT_TRUE(setting.SaveLanguage(CLanguage::FindCode("ENG")));
  files_->UpdateColumnText();
  EXPECT_EQ(files_->headerItem()->text(1).toStdString(), LoadLangStringFor(kEnglishLangId, 122));
}

// In the smallest window the lists are 240 (recordings) and 360 (trips) pixels wide, so every
// column starts at 72 pixels: a camera file name and the captions (English, German) fit there
// whole; longer texts are cut in the middle and shown whole in a tooltip; grid lines part the
// rows.
TEST(ListCtrlLook, NamesAndCaptionsFitTheNarrowestColumns) {
  CAppSetting& setting = CAppSetting::GetInstance();
  QWidget window;
  window.resize(700, 400);
  auto* groups = new CTarvikGroupListCtrl(&window);
  auto* files = new CTarvikFileListCtrl(&window);
  groups->setGeometry(0, 0, 360, 150);
  files->setGeometry(0, 160, 240, 200);
  groups->InitList();
  files->InitList();
  ASSERT_EQ(files->columnWidth(1), 72);
  ASSERT_EQ(groups->columnWidth(1), 72);
  const std::string longName = "FILE0001_2026_06_12_08-30-00_REAR.MP4";
  files->AddFileItem(0, 0, "/media/card/DCIM/100MEDIA/", "FILE0001.MP4", 1700000000, 60000,
                     37748736, 0);
  files->AddFileItem(0, 1, "/media/card/DCIM/100MEDIA/", longName, 1700000060, 60000, 1048576, 3);
  files->AddFileItem(0, 2, "/media/card/DCIM/100MEDIA/", "FILG0003.MP4", 1700000120, 60000, 1048576,
                     1);
  files->SetDropHighlight(0, true);  // the current row is drawn in bold
  groups->AddGroupItem(0, "1080P", 1700000000, 180000, 3u * 37748736u, 3);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  for (const char* code : {"ENG", "GER"}) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(setting.SaveLanguage(CLanguage::FindCode(code)));
    for (CTarvikListCtrl* list :
         {static_cast<CTarvikListCtrl*>(groups), static_cast<CTarvikListCtrl*>(files)}) {
      list->UpdateColumnText();
      for (int column = 0; column < list->columnCount(); ++column) {
        EXPECT_FALSE(list->IsCaptionCut(column)) << list->headerItem()->text(column).toStdString();
        EXPECT_LE(list->header()->sectionSizeHint(column), 72);
      }
    }
  }
  ASSERT_TRUE(setting.SaveLanguage(CLanguage::FindCode("ENG")));

  struct CellCase {
    int row, column;
    bool cut;
  };
  const CellCase cells[] = {
      {0, 0, false},  // "G0-0" beside the padlock space
      {0, 1, false},  // FILE0001.MP4, bold on the current row
      {2, 1, false},  // FILG0003.MP4
      {0, 2, false},  // a start time
      {0, 4, false},  // " 36 MB"
      {1, 1, true},   // the long name
      {0, 5, true},   // the folder
  };
  for (const CellCase& c : cells) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
    EXPECT_EQ(files->IsCellTextCut(c.row, c.column), c.cut)
        << files->GetCellText(c.row, c.column).toStdString();
  }

  // What a pointer resting on a cell shows: nothing where the text is whole, the whole text
  // where it is cut.
  auto tooltipAt = [](CTarvikListCtrl* list, int row, int column) {
    const QRect cell = list->visualRect(list->model()->index(row, column));
    QHelpEvent help(QEvent::ToolTip, cell.center(), list->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(list->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
  };
  EXPECT_EQ(tooltipAt(files, 0, 1), "");
  EXPECT_EQ(tooltipAt(files, 1, 1), longName);
  EXPECT_EQ(tooltipAt(files, 0, 5), "/media/card/DCIM/100MEDIA/");
  QToolTip::hideText();

  // TARVIK_SCREENSHOTS=DIR keeps the lists' picture for a look.
  if (const QString shots = qEnvironmentVariable("TARVIK_SCREENSHOTS"); !shots.isEmpty()) {
    QDir().mkpath(shots);
    window.grab().save(shots + QStringLiteral("/lists.png"));
  }

  // Cut in the middle: the start of the name and its extension are both painted.
  const QImage shot = files->viewport()->grab().toImage();
  const qreal dpr = shot.devicePixelRatio();
  // The lightest grey among the device pixels of one logical pixel.
  auto grey = [&](int x, int y) {
    int lightest = 0;
    for (int dy = 0; dy < dpr; ++dy)
      for (int dx = 0; dx < dpr; ++dx)
        lightest = std::max(lightest, qGray(shot.pixel(int(x * dpr) + dx, int(y * dpr) + dy)));
    return lightest;
  };
  const QRect cut = files->visualRect(files->model()->index(1, 1));
  auto litColumns = [&](int from, int to) {
    int lit = 0;
    for (int x = from; x < to; ++x) {
      for (int y = cut.top() + 2; y < cut.bottom() - 2; ++y) {
        if (grey(x, y) > 120) {
          ++lit;
          break;
        }
      }
    }
    return lit;
  };
  EXPECT_GT(litColumns(cut.left(), cut.left() + 20), 5);
  EXPECT_GT(litColumns(cut.right() - 24, cut.right() - 2), 5);

  // A horizontal line under every row, lighter than the row above it (plain rows alternate
  // colours, so each is compared with its own inside).
  for (int row : {1, 2}) {
    const QRect r = files->visualRect(files->model()->index(row, 2));
    const int x = r.left() + r.width() - 4;
    EXPECT_GT(grey(x, r.bottom()), grey(x, r.bottom() - 3)) << row;
  }
}

}  // namespace
