// SPDX-License-Identifier: GPL-3.0-or-later
// Every picture the window asks for exists under its type and id, has its own size, real
// transparency and renders sharp at twice the scale; the compass cards face the right way.
#include <gtest/gtest.h>

#include <cmath>

#include "widgets/imageresource.h"
#include "widgettestutil.h"

namespace {

// One expected picture. A part of -1 means the picture is not divided; 0 to 3 pick one of the
// padlock pictures that share id 158. The size is the picture's own, at scale 1.
struct Picture {
  ImageType type;
  int id;
  int part;
  QSize size;
};

// The type belongs to the key, since an id alone does not name a picture. The compass cards 167 to
// 174 are not listed here; they have their own test at the end.
const Picture kPictures[] = {
    {ImageType::Png, 129, -1, {48, 48}}, {ImageType::Png, 132, -1, {48, 48}},
    {ImageType::Png, 133, -1, {40, 40}}, {ImageType::Png, 136, -1, {40, 40}},
    {ImageType::Png, 137, -1, {40, 40}}, {ImageType::Png, 138, -1, {48, 36}},
    {ImageType::Png, 139, -1, {48, 36}}, {ImageType::Png, 140, -1, {48, 36}},
    {ImageType::Png, 141, -1, {48, 36}}, {ImageType::Png, 142, -1, {48, 36}},
    {ImageType::Png, 143, -1, {32, 32}}, {ImageType::Png, 176, -1, {32, 32}},
    {ImageType::Png, 145, -1, {32, 32}}, {ImageType::Png, 146, -1, {32, 32}},
    {ImageType::Png, 147, -1, {32, 32}}, {ImageType::Png, 148, -1, {32, 32}},
    {ImageType::Png, 150, -1, {30, 26}}, {ImageType::Png, 151, -1, {25, 25}},
    {ImageType::Png, 152, -1, {25, 25}}, {ImageType::Png, 153, -1, {25, 25}},
    {ImageType::Png, 154, -1, {25, 25}}, {ImageType::Png, 155, -1, {12, 24}},
    {ImageType::Png, 156, -1, {12, 24}}, {ImageType::Png, 1045, -1, {16, 16}},
    {ImageType::Png, 187, -1, {16, 16}}, {ImageType::Png, 188, -1, {16, 16}},
    {ImageType::Png, 202, -1, {40, 40}}, {ImageType::Icon, 128, -1, {128, 128}},
    {ImageType::Bmp, 161, -1, {32, 32}}, {ImageType::Bmp, 189, -1, {16, 16}},
    {ImageType::Bmp, 158, 0, {24, 24}},  {ImageType::Bmp, 158, 1, {24, 24}},
    {ImageType::Bmp, 158, 2, {24, 24}},  {ImageType::Bmp, 158, 3, {24, 24}},
};

// Counts only full alpha, so the half-covered pixels along smoothed edges are left out.
int Opaque(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) == 255;
  return n;
}

}  // namespace

TEST(Pictures, EveryPictureAtItsSizeAndAtTwiceTheScale) {
  for (const Picture& p : kPictures) {
    const QString name = ImageResourcePath(p.type, p.id, p.part);
    // Stops the whole test at the first missing picture, as the size and pixel checks below need
    // one.
    ASSERT_TRUE(HasImageResource(p.type, p.id, p.part)) << name.toStdString();
    EXPECT_EQ(ImageResourceSize(p.type, p.id, p.part), p.size) << name.toStdString();
    // A default QSize is invalid rather than zero and asks for the picture's own size.
    const QImage one = LoadImageResource(p.type, p.id, QSize(), 1.0, p.part);
    const QImage two = LoadImageResource(p.type, p.id, QSize(), 2.0, p.part);
    EXPECT_EQ(one.size(), p.size) << name.toStdString();
    // QImage sizes are in device pixels: a 48 x 48 picture arrives as 96 x 96, and the pixel ratio
    // of 2 makes it still draw at 48 x 48.
    EXPECT_EQ(two.size(), p.size * 2) << name.toStdString();
    EXPECT_EQ(two.devicePixelRatio(), 2.0);
    // Rendered, not blown up: twice the scale has about four times the opaque pixels.
    if (Opaque(one) > 20) {
      // With 100 opaque pixels at scale 1, more than 300 are needed at scale 2; the margin below
      // four times allows for edges. Nearly empty pictures are skipped: part 0 of 158 has no
      // opaque pixel and would have to satisfy 0 > 0.
      EXPECT_GT(Opaque(two), 3 * Opaque(one)) << name.toStdString();
    }
  }
}

TEST(Pictures, TypesKeepCollidingIdsApart) {
  EXPECT_EQ(ImageResourcePath(ImageType::Png, 129), ":/png/129.svg");
  EXPECT_EQ(ImageResourcePath(ImageType::Bmp, 158, 2), ":/bmp/158_2.svg");
  // Each of these two ids exists under the other type, so a lookup that ignored the type would
  // find it.
  EXPECT_FALSE(HasImageResource(ImageType::Bmp, 129));
  EXPECT_FALSE(HasImageResource(ImageType::Png, 161));
  EXPECT_TRUE(LoadImageResource(ImageType::Png, 99999, QSize(10, 10)).isNull());
  // The picture exists, but a width of 0 gives a null image instead of falling back to its own
  // size.
  EXPECT_TRUE(LoadImageResource(ImageType::Png, 129, QSize(0, 10)).isNull());
  EXPECT_FALSE(AppIcon().isNull());
  EXPECT_FALSE(AppIcon().pixmap(16, 16).isNull());
}

TEST(Pictures, PadlocksHaveRealTransparency) {
  const QImage none = LoadImageResource(ImageType::Bmp, 158, {24, 24}, 1.0, 0);
  // Part 0 is the picture for no lock and keeps the same 24 x 24 space as the others.
  EXPECT_EQ(Opaque(none), 0);
  for (int part = 1; part <= 3; ++part) {
    const QImage lock = LoadImageResource(ImageType::Bmp, 158, {24, 24}, 1.0, part);
    // Both upper corners must be clear while a point low in the middle, on the lock's body, is
    // solid.
    EXPECT_EQ(qAlpha(lock.pixel(0, 0)), 0) << part;
    EXPECT_EQ(qAlpha(lock.pixel(23, 0)), 0) << part;
    EXPECT_EQ(qAlpha(lock.pixel(12, 20)), 255) << part;
    // No colour key: nothing magenta anywhere.
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        const QRgb c = qUnpremultiply(lock.pixel(x, y));
        // Fully transparent pixels are passed over, as their colour is never seen.
        if (qAlpha(c) > 0) {
          EXPECT_FALSE(qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) > 200);
        }
      }
  }
  // The three locks differ by their letters.
  EXPECT_NE(LoadImageResource(ImageType::Bmp, 158, {}, 1, 1),
            LoadImageResource(ImageType::Bmp, 158, {}, 1, 2));
  EXPECT_NE(LoadImageResource(ImageType::Bmp, 158, {}, 1, 2),
            LoadImageResource(ImageType::Bmp, 158, {}, 1, 3));
}

TEST(Pictures, CompassCardsTurnNorthClockwiseByEighths) {
  // The red north mark sits on the rim, 45 degrees further clockwise on each next card.
  for (int k = 0; k < 8; ++k) {
    // Card k must be red at step k and at none of the other seven, so a card that is turned the
    // wrong way or has a second red mark fails.
    const QImage card = LoadImageResource(ImageType::Png, 167 + k, QSize(96, 96), 1.0);
    for (int j = 0; j < 8; ++j) {
      // Steps of 45 degrees clockwise from the top, on a circle of radius 37 around the centre
      // (48, 48). The cosine is subtracted because y grows downwards: j = 0 samples (48, 11), j =
      // 1 (74, 22) and j = 2 (85, 48), the right-hand side.
      const double a = j * M_PI / 4;
      const QRgb c =
          qUnpremultiply(card.pixel(qRound(48 + 37 * std::sin(a)), qRound(48 - 37 * std::cos(a))));
      // Green and blue must be low as well, or white parts of the card would count as red.
      const bool red = qRed(c) > 200 && qGreen(c) < 120 && qBlue(c) < 120;
      EXPECT_EQ(red, j == k) << "card " << 167 + k << " at " << j * 45 << " degrees";
    }
  }
}
