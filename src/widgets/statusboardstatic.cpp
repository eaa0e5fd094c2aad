#include "widgets/statusboardstatic.h"

#include <QPainter>
#include <algorithm>

#include "widgets/imageresource.h"

CStatusBoardStatic::CStatusBoardStatic(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CStatusBoardStatic::SetProgress(int n) {
  n = std::max(0, n);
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
  painter.save();
  painter.setClipRect(done);
  painter.setPen(m_crText);
  painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, m_strText);
  painter.setClipRect(rest);
  const int contrast = std::abs(qGray(m_crText.rgb()) - qGray(m_crRest.rgb()));
  painter.setPen(contrast < 96 ? QColor(225, 225, 225) : m_crText);
  painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, m_strText);
  painter.restore();

  // Raised edge.
  painter.setPen(QColor(200, 200, 200));
  painter.drawLine(r.topLeft(), r.topRight());
  painter.drawLine(r.topLeft(), r.bottomLeft());
  painter.setPen(QColor(60, 60, 60));
  painter.drawLine(r.bottomLeft(), r.bottomRight());
  painter.drawLine(r.topRight(), r.bottomRight());
}
