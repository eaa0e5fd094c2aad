// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ketratooltipctrl.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "widgets/imageresource.h"

namespace {
constexpr int kMargin = 6;
constexpr int kGap = 8;
constexpr int kMaxTextWidth = 200;
}  // namespace

CKetraToolTipCtrl::CKetraToolTipCtrl(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

CKetraToolTipCtrl::~CKetraToolTipCtrl() { RemoveAllTools(); }

bool CKetraToolTipCtrl::CreateTip(QWidget* owner, int, bool active) {
  m_owner = owner;
  Activate(active);
  return owner != nullptr;
}

void CKetraToolTipCtrl::Activate(bool active) {
  m_bActive = active;
  if (!active) HideTip();
}

bool CKetraToolTipCtrl::AddTool(QWidget* tool, const QString& text, const QRect&, int toolId) {
  if (!tool) return false;
  m_vecToolWnds.push_back({tool, text, toolId});
  tool->installEventFilter(this);
  // Screen readers and anything driving the window from outside read the same words the tip
  // shows, in the current language.
  tool->setAccessibleName(text);
  return true;
}

// Removes only the first entry for the widget; the id argument takes no part in the match. A
// widget registered twice keeps its event filter until its last entry goes.
void CKetraToolTipCtrl::DelTool(QWidget* tool, int) {
  auto it = std::find_if(m_vecToolWnds.begin(), m_vecToolWnds.end(),
                         [tool](const Tool& t) { return t.wnd == tool; });
  if (it == m_vecToolWnds.end()) return;
  m_vecToolWnds.erase(it);
  if (tool) {
    const bool stillTool = std::any_of(m_vecToolWnds.begin(), m_vecToolWnds.end(),
                                       [tool](const Tool& t) { return t.wnd == tool; });
    if (!stillTool) tool->removeEventFilter(this);
  }
  if (m_shownTool == tool) HideTip();
}

void CKetraToolTipCtrl::RemoveAllTools() {
  while (!m_vecToolWnds.empty()) {
    QWidget* tool = m_vecToolWnds.front().wnd;
    // The entry's QPointer turns null once its widget is destroyed, so there is no filter left to
    // remove and the entry is just erased.
    if (!tool) {
      m_vecToolWnds.erase(m_vecToolWnds.begin());
      continue;
    }
    DelTool(tool);
  }
  HideTip();
}

void CKetraToolTipCtrl::AddToolImage(int toolId, int, int bitmapId) {
  m_vecSubInfo.push_back({toolId, 0, bitmapId});
}

void CKetraToolTipCtrl::ClearToolImages() { m_vecSubInfo.clear(); }

// The first entry with the id wins; 0 stands for no picture.
int CKetraToolTipCtrl::IconFor(int toolId) const {
  for (const _STOOLTIPSUBINFO& info : m_vecSubInfo) {
    if (info.nToolId == toolId) return info.nBitmapId;
  }
  return 0;
}

bool CKetraToolTipCtrl::ShowTip(QWidget* tool, const QPoint& globalPos) {
  if (!m_bActive || !tool) return false;
  const auto it = std::find_if(m_vecToolWnds.begin(), m_vecToolWnds.end(),
                               [tool](const Tool& t) { return t.wnd == tool; });
  if (it == m_vecToolWnds.end() || it->text.isEmpty()) return false;
  m_strShown = it->text;
  m_nShownIcon = IconFor(it->id);
  // A picture without a resource counts as none, so Relayout reserves no space for it and the text
  // starts at the margin.
  if (m_nShownIcon != 0 && !HasImageResource(ImageType::Bmp, m_nShownIcon)) m_nShownIcon = 0;
  m_shownTool = tool;
  // Has to come before the placing below, which uses the new width() and height().
  Relayout();

  // Below and right of the pointer, kept on the pointer's screen.
  QPoint pos = globalPos + QPoint(2, 20);
  if (QScreen* screen = QGuiApplication::screenAt(globalPos)) {
    const QRect area = screen->availableGeometry();
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires, when the tip is wider than the screen; its left edge then stays visible.
    pos.setX(std::clamp(pos.x(), area.left(), std::max(area.left(), area.right() - width())));
    // Flips the tip above the pointer when it would pass the bottom: with the pointer at y 1000, a
    // height of 44 and a bottom of 1039, 1020 + 44 is too low, so the top goes to 1000 - 44 - 4 =
    // 952.
    if (pos.y() + height() > area.bottom()) pos.setY(globalPos.y() - height() - 4);
  }
  move(pos);
  show();
  raise();
  update();
  return true;
}

void CKetraToolTipCtrl::HideTip() {
  hide();
  m_shownTool = nullptr;
}

void CKetraToolTipCtrl::Relayout() {
  const QFontMetrics metrics(font());
  const QRect text = metrics.boundingRect(QRect(0, 0, kMaxTextWidth, 1000),
                                          Qt::TextWordWrap | Qt::AlignLeft, m_strShown);
  const int iconSide = m_nShownIcon ? GetIconSize().width() : 0;
  // A 120 x 30 text beside a 32 px picture gives 12 + 40 + 120 = 172 wide and 12 + 32 = 44 high.
  // paintEvent repeats these margins, so change both together.
  const int w = kMargin * 2 + (iconSide ? iconSide + kGap : 0) + text.width();
  const int h = kMargin * 2 + std::max(iconSide, text.height());
  resize(w, h);
}

void CKetraToolTipCtrl::RelayMouseEvent(QEvent* event) {
  if (!event) return;
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      HideTip();
      break;
    default:
      break;
  }
}

bool CKetraToolTipCtrl::eventFilter(QObject* watched, QEvent* event) {
  auto* tool = qobject_cast<QWidget*>(watched);
  if (tool) {
    switch (event->type()) {
      case QEvent::ToolTip:
        // Returning true ends the event here, so the widget doesn't handle it as well. When no tip
        // can be shown, the event goes on as usual.
        if (ShowTip(tool, static_cast<QHelpEvent*>(event)->globalPos())) return true;
        break;
      case QEvent::Leave:
      case QEvent::Hide:
        if (m_shownTool == tool) HideTip();
        break;
      default:
        RelayMouseEvent(event);
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CKetraToolTipCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect r = rect();
  painter.fillRect(r, palette().toolTipBase());
  painter.setPen(palette().toolTipText().color().lighter(250));
  painter.drawRect(r.adjusted(0, 0, -1, -1));
  int x = kMargin;
  if (m_nShownIcon) {
    const QSize icon = GetIconSize();
    const QImage image = LoadImageResource(ImageType::Bmp, m_nShownIcon, icon, devicePixelRatioF());
    painter.drawImage(QPointF(x, (height() - icon.height()) / 2.0), image);
    x += icon.width() + kGap;
  }
  painter.setPen(palette().toolTipText().color());
  painter.drawText(QRect(x, kMargin, width() - x - kMargin, height() - 2 * kMargin),
                   Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, m_strShown);
}
