// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/tarviklistctrl.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <array>

#include "core/library/listrowtext.h"
#include "core/library/videomountmgr.h"
#include "core/settings/appsetting.h"
#include "imageids.h"
#include "widgets/customevents.h"
#include "widgets/imageresource.h"

namespace {

// A 24-pixel padlock in a 30-pixel row leaves 3 pixels above and below it.
constexpr int kMinRowHeight = 30;

// The columns are a fixed share of the list's width (72 pixels in the smallest window): an
// 11-pixel, slightly condensed face fits a camera file name ("FILE0001.MP4", even in bold)
// and the captions there with the item and header margins. Noto Sans comes with the program's
// packages; the desktop's face is the fallback.
constexpr int kListFontPixels = 11;
constexpr int kListFontStretch = QFont::SemiCondensed;

// The copy keeps the base font's weight and other attributes. Qt tries the families in the order
// given, so the desktop's face must stay last. Setting a pixel size replaces the base font's point
// size.
QFont ListFont(const QFont& base) {
  QFont font = base;
  font.setFamilies({QStringLiteral("Noto Sans"), base.family()});
  font.setPixelSize(kListFontPixels);
  font.setStretch(kListFontStretch);
  return font;
}

// The current (playing) row is warm, the selection is the window's blue, so both can be told
// apart when they fall on the same row or on different ones.
const QColor kCurrentTint(240, 170, 40, 46);
const QColor kCurrentBar(245, 175, 45);
const QColor kChannelMark(120, 190, 235);  // the moment has several channels
const QColor kCurrentText(255, 226, 170);
const QColor kGridLine(255, 255, 255, 16);
const QColor kCheckBorder(120, 130, 145);
const QColor kCheckEmpty(28, 31, 37);
const QColor kCheckFill(20, 120, 240);

QPalette ListPalette() {
  QPalette p;
  p.setColor(QPalette::Base, QColor(17, 19, 23));
  p.setColor(QPalette::AlternateBase, QColor(24, 27, 32));
  p.setColor(QPalette::Window, QColor(30, 33, 38));
  p.setColor(QPalette::Button, QColor(40, 44, 51));
  p.setColor(QPalette::Text, QColor(214, 219, 226));
  p.setColor(QPalette::WindowText, QColor(214, 219, 226));
  p.setColor(QPalette::ButtonText, QColor(214, 219, 226));
  p.setColor(QPalette::Highlight, QColor(20, 120, 240));
  p.setColor(QPalette::HighlightedText, Qt::white);
  // The calls without a colour group set the role for all groups at once, so these inactive shades
  // must come after the general Highlight and HighlightedText, or they would be overwritten.
  p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(28, 86, 160));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(230, 236, 244));
  p.setColor(QPalette::Light, QColor(70, 76, 86));
  p.setColor(QPalette::Midlight, QColor(56, 61, 70));
  p.setColor(QPalette::Mid, QColor(38, 42, 48));
  p.setColor(QPalette::Dark, QColor(12, 13, 16));
  p.setColor(QPalette::Shadow, Qt::black);
  return p;
}

const char* kHeaderStyle =
    "QHeaderView { background: #1e2127; border: none; }"
    "QHeaderView::section { background: #23272e; color: #aab3bf; font-weight: 600;"
    " padding: 4px 4px; border: none; border-right: 1px solid #15171b;"
    " border-bottom: 1px solid #3a414c; }"
    "QHeaderView::section:hover { background: #2a2f37; color: #dfe4ea; }";

// The zero-sized add-line and sub-line remove the arrow buttons. The minimum handle length keeps
// the handle large enough to grab when the list is long.
const char* kScrollBarStyle =
    "QScrollBar { background: #15171b; border: none; margin: 0; }"
    "QScrollBar:vertical { width: 10px; }"
    "QScrollBar:horizontal { height: 10px; }"
    "QScrollBar::handle { background: #4a525e; border-radius: 4px; margin: 2px; }"
    "QScrollBar::handle:hover { background: #646f7d; }"
    "QScrollBar::handle:vertical { min-height: 24px; }"
    "QScrollBar::handle:horizontal { min-width: 24px; }"
    "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
    "QScrollBar::add-page, QScrollBar::sub-page { background: none; }";

class RowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool current =
        index.siblingAtColumn(0).data(CTarvikListCtrl::kDropHighlightRole).toBool();
    QStyleOptionViewItem opt(option);
    opt.state &= ~QStyle::State_HasFocus;
    if (current) {
      painter->fillRect(option.rect, kCurrentTint);
      opt.palette.setColor(QPalette::Text, kCurrentText);
    }
    QStyledItemDelegate::paint(painter, opt, index);
    painter->save();
    if (index.data(Qt::CheckStateRole).isValid()) PaintCheckBox(painter, opt, index);
    if (current && index.column() == 0) {
      painter->fillRect(QRect(option.rect.left(), option.rect.top(), 3, option.rect.height()),
                        kCurrentBar);
    }
    if (index.column() == 0 && index.data(CTarvikListCtrl::kChannelsRole).toInt() > 1)
      PaintChannelMark(painter, option.rect);
    // Grid lines: between the columns and under every row.
    painter->setPen(kGridLine);
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
  }

  // Two small frames, one behind the other, at the cell's right end: the moment's pictures.
  static void PaintChannelMark(QPainter* painter, const QRect& cell) {
    constexpr int kW = 9, kH = 6, kStep = 3;
    const int x = cell.right() - kW - kStep - 4;
    const int y = cell.center().y() - (kH + kStep) / 2;
    painter->setPen(kChannelMark);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(x + kStep, y, kW, kH);
    painter->setBrush(kChannelMark);
    painter->drawRect(x, y + kStep, kW, kH);
  }

  // The style's own box is near black on the dark rows; draw one that reads on them.
  static void PaintCheckBox(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) {
    QStyleOptionViewItem opt(option);
    // The base class fills in a cell's features on its own internal copy, so this option does not
    // have them yet. Without the flag the style would reserve no room for a check box and give no
    // usable rectangle.
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
    if (!box.isValid()) return;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    painter->setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the outline on pixel centres, which keeps it crisp under
    // antialiasing. A 16-pixel box becomes 15 wide, and the tick's three x offsets below are then
    // 3.6, 6.45 and 11.7.
    QRectF r = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setPen(QPen(checked ? kCheckFill : kCheckBorder, 1.2));
    painter->setBrush(checked ? kCheckFill : kCheckEmpty);
    painter->drawRoundedRect(r, 3, 3);
    if (checked) {
      QPainterPath tick;
      tick.moveTo(r.left() + r.width() * 0.24, r.top() + r.height() * 0.52);
      tick.lineTo(r.left() + r.width() * 0.43, r.top() + r.height() * 0.72);
      tick.lineTo(r.left() + r.width() * 0.78, r.top() + r.height() * 0.30);
      painter->setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter->setBrush(Qt::NoBrush);
      painter->drawPath(tick);
    }
    // The caller restores the painter only after the bar and the grid lines, so smoothing is
    // switched off here to keep those sharp.
    painter->setRenderHint(QPainter::Antialiasing, false);
  }

  // The base class calls this both for painting and for its size hint. Setting bold here rather
  // than in paint() makes IsCellTextCut measure the current row in the wider face it is drawn
  // with.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.siblingAtColumn(0).data(CTarvikListCtrl::kDropHighlightRole).toBool()) {
      option->font.setBold(true);
    }
  }

  // Only the height is raised. The width must stay as the base class measured it, because
  // IsCellTextCut compares it with the column's width.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), kMinRowHeight));
    return size;
  }
};

}  // namespace

CTarvikListCtrl::CTarvikListCtrl(int dblClickEventType, QWidget* parent)
    : QTreeWidget(parent), m_iDblClickEventType(dblClickEventType) {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAlternatingRowColors(true);
  setSortingEnabled(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setAllColumnsShowFocus(true);
  setIconSize(QSize(kImageSize, kImageSize));
  setItemDelegate(new RowDelegate(this));
  setFrameShape(QFrame::NoFrame);
  setFont(ListFont(font()));
  header()->setFont(font());
  // A name longer than its column keeps its start and its extension; the whole text is in
  // the cell's tooltip.
  setTextElideMode(Qt::ElideMiddle);
  header()->viewport()->installEventFilter(this);
  setPalette(ListPalette());
  setAutoFillBackground(true);
  header()->setStyleSheet(QLatin1String(kHeaderStyle));
  verticalScrollBar()->setStyleSheet(QLatin1String(kScrollBarStyle));
  horizontalScrollBar()->setStyleSheet(QLatin1String(kScrollBarStyle));
  header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header()->setSectionsMovable(false);
  header()->setSectionsClickable(false);
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(QHeaderView::Interactive);
  header()->setHighlightSections(false);
  connect(header(), &QHeaderView::sectionResized, this, &CTarvikListCtrl::OnSectionResized);
}

QIcon CTarvikListCtrl::PadlockIcon(uint8_t flags) {
  QIcon icon;
  for (qreal dpr : {1.0, 2.0}) {
    QPixmap pixmap = LoadPixmapResource(ImageType::Bmp, imageid::kPadlock,
                                        QSize(kImageSize, kImageSize), dpr, flags & 3);
    if (pixmap.isNull()) {
      pixmap = QPixmap(QSize(kImageSize, kImageSize) * dpr);
      pixmap.setDevicePixelRatio(dpr);
      pixmap.fill(Qt::transparent);
    }
    icon.addPixmap(pixmap);
  }
  return icon;
}

void CTarvikListCtrl::SetUpColumns(std::span<const unsigned> captionIds, int widthNumerator,
                                   int widthDenominator) {
  m_captionIds.assign(captionIds.begin(), captionIds.end());
  setColumnCount(static_cast<int>(m_captionIds.size()));
  UpdateColumnText();
  const int viewWidth = ViewWidth();
  m_bStretching = true;
  for (int column = 0; column < columnCount(); ++column) {
    setColumnWidth(column, viewWidth * widthNumerator / widthDenominator);
  }
  m_bStretching = false;
  m_columnShares.assign(static_cast<size_t>(columnCount()),
                        static_cast<double>(widthNumerator) / widthDenominator);
  m_nSharesWidth = viewWidth;
}

int CTarvikListCtrl::ViewWidth() const { return width() - 2 * frameWidth(); }

void CTarvikListCtrl::OnSectionResized(int column, int, int newSize) {
  const int viewWidth = ViewWidth();
  if (m_bStretching || viewWidth <= 0 || column < 0 ||
      column >= static_cast<int>(m_columnShares.size()))
    return;
  m_columnShares[static_cast<size_t>(column)] = static_cast<double>(newSize) / viewWidth;
}

void CTarvikListCtrl::resizeEvent(QResizeEvent* event) {
  QTreeWidget::resizeEvent(event);
  const int viewWidth = ViewWidth();
  if (viewWidth <= 0 || viewWidth == m_nSharesWidth || m_columnShares.empty()) return;
  m_nSharesWidth = viewWidth;
  // The columns keep their shares of the view: a wider list shows more of every text. The
  // small addition keeps a share of an exact fraction from rounding a pixel down.
  m_bStretching = true;
  for (int column = 0; column < static_cast<int>(m_columnShares.size()); ++column) {
    const double share = m_columnShares[static_cast<size_t>(column)];
    setColumnWidth(column, static_cast<int>(share * viewWidth + 1e-6));
  }
  m_bStretching = false;
}

// Runs over the stored ids rather than the widget's columns, so a call before SetUpColumns writes
// nothing.
void CTarvikListCtrl::UpdateColumnText() {
  QTreeWidgetItem* captions = headerItem();
  for (int column = 0; column < static_cast<int>(m_captionIds.size()); ++column) {
    captions->setText(column, QString::fromStdString(LoadLangString(m_captionIds[column])));
    captions->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
  }
}

// Fills the item completely before adding it, after which the tree owns it and the returned
// pointer is valid until the rows are cleared. Fewer texts than columns leave the remaining cells
// empty.
QTreeWidgetItem* CTarvikListCtrl::AppendRow(std::span<const std::string> texts, uint8_t flags,
                                            bool checkable) {
  auto* item = new QTreeWidgetItem;
  Qt::ItemFlags itemFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (checkable) itemFlags |= Qt::ItemIsUserCheckable;
  item->setFlags(itemFlags);
  for (int column = 0; column < static_cast<int>(texts.size()); ++column) {
    item->setText(column, QString::fromStdString(texts[column]));
  }
  // Loaded on first use. The mask keeps the index within the four slots, so flags 7 shares the
  // picture of flags 3, while kFlagsRole below still holds the whole 7.
  QIcon& padlock = m_padlocks[flags & 3];
  if (padlock.isNull()) padlock = PadlockIcon(flags);
  item->setIcon(0, padlock);
  item->setData(0, kFlagsRole, static_cast<int>(flags));
  if (checkable) item->setCheckState(0, Qt::Unchecked);
  addTopLevelItem(item);
  return item;
}

// Deletes the items but leaves the header, so captions and column widths survive a refill. Item
// pointers held from before are dangling afterwards.
void CTarvikListCtrl::ClearRows() { clear(); }

// Touches only the given row. A caller moving the mark has to switch the old row off itself. A row
// out of range is ignored.
void CTarvikListCtrl::SetRowHighlight(int row, bool on) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (item == nullptr) return;
  item->setData(0, kDropHighlightRole, on);
  // The mark is drawn across the whole row, not only the cell that holds it.
  viewport()->update(visualItemRect(item).adjusted(0, 0, viewport()->width(), 0));
}

void CTarvikListCtrl::ShowRow(int row) {
  if (QTreeWidgetItem* item = topLevelItem(row)) scrollToItem(item);
}

bool CTarvikListCtrl::IsDropHighlighted(int row) const {
  QTreeWidgetItem* item = topLevelItem(row);
  return item != nullptr && item->data(0, kDropHighlightRole).toBool();
}

// Stored flags come from eight bits, 0 to 255, so -1 cannot be mistaken for a real value.
int CTarvikListCtrl::GetRowFlags(int row) const {
  QTreeWidgetItem* item = topLevelItem(row);
  return item != nullptr ? item->data(0, kFlagsRole).toInt() : -1;
}

QString CTarvikListCtrl::GetCellText(int row, int column) const {
  QTreeWidgetItem* item = topLevelItem(row);
  return item != nullptr ? item->text(column) : QString();
}

bool CTarvikListCtrl::IsCellTextCut(int row, int column) const {
  QTreeWidgetItem* item = topLevelItem(row);
  if (item == nullptr || column < 0 || column >= columnCount()) return false;
  const QModelIndex index = indexFromItem(item, column);
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  option.rect.setWidth(columnWidth(column));
  return itemDelegateForIndex(index)->sizeHint(option, index).width() > columnWidth(column);
}

// The header reports column -1 for a position beyond its last section, which ends here as not cut.
bool CTarvikListCtrl::IsCaptionCut(int column) const {
  if (column < 0 || column >= columnCount()) return false;
  return header()->sectionSizeHint(column) > header()->sectionSize(column);
}

bool CTarvikListCtrl::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    // A row's note (why a recording is greyed) comes first, then a cut cell's whole text.
    QString tip =
        index.isValid() ? index.siblingAtColumn(0).data(Qt::ToolTipRole).toString() : QString();
    if (index.isValid() && IsCellTextCut(index.row(), index.column()))
      tip += (tip.isEmpty() ? "" : "\n") + index.data(Qt::DisplayRole).toString();
    if (!tip.isEmpty()) {
      QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QTreeWidget::viewportEvent(event);
}

bool CTarvikListCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == header()->viewport() && event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int column = header()->logicalIndexAt(help->pos());
    if (IsCaptionCut(column)) {
      QToolTip::showText(help->globalPos(), headerItem()->text(column), header()->viewport());
    } else {
      QToolTip::hideText();
    }
    return true;
  }
  return QTreeWidget::eventFilter(watched, event);
}

void CTarvikListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeWidget::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex index = indexAt(event->position().toPoint());
  // A damaged recording cannot be played: its row answers as the space outside the rows.
  const bool damaged =
      index.isValid() && (index.siblingAtColumn(0).data(kFlagsRole).toInt() & kFlagDamaged);
  const int row = index.isValid() && !damaged ? index.row() : -1;
  if (QObject* target = m_pNotifyTarget ? m_pNotifyTarget : parentWidget()) {
    CTarvikEvent notify(m_iDblClickEventType, row, 0);
    QCoreApplication::sendEvent(target, &notify);
  }
  event->accept();
}
