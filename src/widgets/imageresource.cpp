// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/imageresource.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <memory>

#include "imageids.h"

namespace {

const char* TypeFolder(ImageType type) {
  switch (type) {
    case ImageType::Png:
      return "png";
    case ImageType::Bmp:
      return "bmp";
    case ImageType::Icon:
      return "icon";
  }
  return "png";
}

// Parsed pictures stay for the life of the program: buttons re-render their looks on every
// resize and scale change, and parsing is the larger part of that work. UI thread only.
QSvgRenderer* Renderer(const QString& path) {
  static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
  auto it = cache.find(path);
  // A cached null is a valid answer: it marks a picture that is missing or cannot be parsed, so
  // the file is not tried again. The cache owns the renderer, and callers must not delete it.
  if (it != cache.end()) return it.value().get();
  std::shared_ptr<QSvgRenderer> renderer;
  if (QFile::exists(path)) {
    renderer = std::make_shared<QSvgRenderer>(path);
    if (!renderer->isValid()) renderer.reset();
  }
  cache.insert(path, renderer);
  return renderer.get();
}

}  // namespace

QString ImageResourcePath(ImageType type, int id, int part) {
  QString name = QString::number(id);
  if (part >= 0) name += QLatin1Char('_') + QString::number(part);
  return QStringLiteral(":/%1/%2.svg").arg(QLatin1String(TypeFolder(type)), name);
}

bool HasImageResource(ImageType type, int id, int part) {
  return Renderer(ImageResourcePath(type, id, part)) != nullptr;
}

QSize ImageResourceSize(ImageType type, int id, int part) {
  QSvgRenderer* renderer = Renderer(ImageResourcePath(type, id, part));
  return renderer ? renderer->defaultSize() : QSize();
}

QImage LoadImageResource(ImageType type, int id, QSize size, qreal dpr, int part) {
  QSvgRenderer* renderer = Renderer(ImageResourcePath(type, id, part));
  if (!renderer) return QImage();
  // QSize() is invalid and gets the picture's own size, whereas 0 x 0 is valid but empty and ends
  // in the null image below.
  if (!size.isValid()) size = renderer->defaultSize();
  if (size.isEmpty() || !(dpr > 0)) return QImage();
  // A side of 16 at ratio 1.25 becomes 20 pixels; the minimum of 1 keeps tiny sizes from rounding
  // to nothing.
  const QSize pixels(qMax(1, qRound(size.width() * dpr)), qMax(1, qRound(size.height() * dpr)));
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The scope ends the painter before the image is changed and returned.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer->render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
  }
  // Set only after rendering, because the target rectangle above is in device pixels and would
  // otherwise be scaled twice.
  image.setDevicePixelRatio(dpr);
  return image;
}

QPixmap LoadPixmapResource(ImageType type, int id, QSize size, qreal dpr, int part) {
  return QPixmap::fromImage(LoadImageResource(type, id, size, dpr, part));
}

QIcon AppIcon() {
  QIcon icon;
  for (int side : {16, 24, 32, 48, 64, 128, 256}) {
    QImage image = LoadImageResource(ImageType::Icon, imageid::kAppIcon, QSize(side, side));
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}
