// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/channelsnapshot.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "app/appstrings.h"
#include "player/snapshotjpeg.h"
#include "stringids.h"

bool SaveSideBySide(const std::string& path, std::string& error,
                    const std::function<bool(bool other, const std::string& png)>& take) {
  QTemporaryDir dir;
  if (!dir.isValid()) {
    error = dir.errorString().toStdString();
    return false;
  }
  const std::string frontPng = dir.filePath(QStringLiteral("front.png")).toStdString();
  const std::string otherPng = dir.filePath(QStringLiteral("other.png")).toStdString();
  if (!take(false, frontPng) || !take(true, otherPng)) return false;
  const QImage front(QString::fromStdString(frontPng));
  QImage other(QString::fromStdString(otherPng));
  if (front.isNull() || other.isNull()) {
    error = LangStd(textid::kNoCompletePicture);
    return false;
  }
  if (other.height() != front.height())
    other = other.scaledToHeight(front.height(), Qt::SmoothTransformation);
  QImage both(front.width() + other.width(), front.height(), QImage::Format_RGB32);
  both.fill(Qt::black);
  {
    QPainter painter(&both);
    painter.drawImage(0, 0, front);
    painter.drawImage(front.width(), 0, other);
  }
  const std::string bothPng = dir.filePath(QStringLiteral("both.png")).toStdString();
  if (!both.save(QString::fromStdString(bothPng), "PNG")) {
    error = LangStd(textid::kNoCompletePicture);
    return false;
  }
  return tarvik::SaveSnapshot(bothPng, path, error);
}
