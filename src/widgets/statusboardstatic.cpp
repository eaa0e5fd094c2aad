// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/statusboardstatic.h"

#include <QPainter>
#include <algorithm>

#include "widgets/imageresource.h"

CStatusBoardStatic::CStatusBoardStatic(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_noteTimer.setSingleShot(true);
  connect(&m_noteTimer, &QTimer::timeout, this, [this] {
    if (!m_bNote) return;
    m_bNote = false;
    hide();
  });
}

void CStatusBoardStatic::ShowNote(const QString& text, int ms) {
  m_bNote = true;
  m_nPercent = 0;
  m_strText = text;
  setAccessibleName(text);
  setToolTip(text);  // a long file name may not fit on the board
  show();
  raise();
  update();
  m_noteTimer.start(ms);
}

void CStatusBoardStatic::SetProgress(int n) {
  n = std::max(0, n);
  if (m_bNote) {
    m_bNote = false;
    m_noteTimer.stop();
    setToolTip(QString());
  }
  show();
  m_nPercent = n % 101;
  m_strText = QString::asprintf("%d %c", n, '%');
  if (accessibleName() != m_strText) setAccessibleName(m_strText);
  // Copies run on this thread; waiting for the event loop would show nothing until the end.
  repaint();
}

void CStatusBoardStatic::SetDoneBitmap(int resourceId) {
  m_nDoneBitmap = resourceId;
  repaint();
}

int CStatusBoardStatic::DoneRight() const { return width() * m_nPercent / 100; }

void CStatusBoardStatic::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect r = rect();
  const int x = DoneRight();
  const QRect done(r.left(), r.top(), x, r.height());
  const QRect rest(r.left() + x, r.top(), r.width() - x, r.height());

  QBrush doneBrush(m_crDone);
  if (m_nDoneBitmap != 0) {
    const QPixmap pattern =
        LoadPixmapResource(ImageType::Bmp, m_nDoneBitmap, QSize(), devicePixelRatioF());
    if (!pattern.isNull()) doneBrush = QBrush(pattern);
  }
  painter.fillRect(done, doneBrush);
  painter.fillRect(rest, m_crRest);

  // The text is centred on the whole board; over the unfinished part, where the text colour
  // can be the background's own, it is drawn light so it stays readable.
  QFont font = painter.font();
  font.setBold(true);
  painter.setFont(font);
  // A note is one line that may not fit: it is cut with an ellipsis, not at the board's edge.
  const QString text = m_bNote ? painter.fontMetrics().elidedText(m_strText, Qt::ElideMiddle,
                                                                  std::max(0, r.width() - 8))
                               : m_strText;
  painter.save();
  painter.setClipRect(done);
  painter.setPen(m_crText);
  painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
  painter.setClipRect(rest);
  const int contrast = std::abs(qGray(m_crText.rgb()) - qGray(m_crRest.rgb()));
  painter.setPen(contrast < 96 ? QColor(225, 225, 225) : m_crText);
  painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
  painter.restore();

  // Raised edge.
  painter.setPen(QColor(200, 200, 200));
  painter.drawLine(r.topLeft(), r.topRight());
  painter.drawLine(r.topLeft(), r.bottomLeft());
  painter.setPen(QColor(60, 60, 60));
  painter.drawLine(r.bottomLeft(), r.bottomRight());
  painter.drawLine(r.topRight(), r.bottomRight());
}
