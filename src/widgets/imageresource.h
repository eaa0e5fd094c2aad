// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the program by resource type and id. PNG, bitmap and HTML ids collide, so every
// picture lives under its type (":/png/129.svg", ":/bmp/158_2.svg", ":/icon/128.svg"). All of
// them are vector drawings: they are rendered at the size asked for times the device pixel
// ratio, so they stay sharp at any scale.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

enum class ImageType { Png, Bmp, Icon };

// Resource path of a picture; part selects one image of a strip (bitmap 158 has parts 0..3),
// -1 for a single picture.
QString ImageResourcePath(ImageType type, int id, int part = -1);

bool HasImageResource(ImageType type, int id, int part = -1);

// The picture's own size in device-independent pixels; invalid when there is no such picture.
QSize ImageResourceSize(ImageType type, int id, int part = -1);

// The picture rendered to fill size (device-independent pixels; the picture's own size for
// QSize()) at dpr, as premultiplied ARGB with that device pixel ratio set. A null image
// when there is no such picture or the size is empty.
QImage LoadImageResource(ImageType type, int id, QSize size = QSize(), qreal dpr = 1.0,
                         int part = -1);
QPixmap LoadPixmapResource(ImageType type, int id, QSize size = QSize(), qreal dpr = 1.0,
                           int part = -1);

// The program icon (icon 128) in the sizes a window manager and the about box use.
QIcon AppIcon();
