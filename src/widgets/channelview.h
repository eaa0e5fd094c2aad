// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of a moment's channels in the video host: the front camera's and one other
// (the rear, else the interior), each in a native window of its own that an engine player draws
// into. The other picture sits in a corner of the front one, beside it, or instead of it; a
// click on the small picture swaps the two, a drag puts it in another corner.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

// What the host shows, in the order the channel key steps through them.
enum class ChannelArrangement : int {
  FrontOnly = 0,
  Corner = 1,      // the other picture in a corner of the front one
  SideBySide = 2,  // the two halves of the host
  OtherOnly = 3,
};
inline constexpr int kChannelArrangementCount = 4;
ChannelArrangement NextArrangement(ChannelArrangement arrangement);

enum class ChannelCorner : int { TopLeft = 0, TopRight = 1, BottomLeft = 2, BottomRight = 3 };

// Where the two pictures go in a host of the given size. An empty rectangle: not shown.
struct ChannelRects {
  QRect front;
  QRect other;
  bool frontOnTop = false;  // the front picture is the small one, above the other
};
// The small picture of Corner is a quarter of the host's width, at the picture's own aspect
// (smallPicture; 16:9 when unknown), kCornerMarginPx inside the corner. swapped: the other
// picture is the large one (Corner only).
inline constexpr int kCornerMarginPx = 8;
ChannelRects ArrangeChannels(const QSize& host, ChannelArrangement arrangement, bool swapped,
                             ChannelCorner corner, const QSize& smallPicture);
// The corner of the host nearest to a point (the centre of a dragged picture).
ChannelCorner NearestCorner(const QSize& host, const QPoint& point);

// Which picture a snapshot takes: the one shown large, or both when they are side by side.
enum class ShownLarge { Front, Other, Both };

class CChannelView;

// One channel's native window. While its channel has no picture it shows the channel's name and
// "no picture".
class CChannelSurface : public QWidget {
  Q_OBJECT

 public:
  CChannelSurface(CChannelView& view, QWidget* host);
  // Shown over the dark fill (the scan count of the front surface); set once.
  void SetOverlay(std::function<void(QPainter&)> overlay) { m_overlay = std::move(overlay); }
  // name and a second line; empty: no caption.
  void SetCaption(const QString& name, const QString& note);
  const QString& CaptionNote() const { return m_note; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  CChannelView& m_view;
  std::function<void(QPainter&)> m_overlay;
  QString m_name;
  QString m_note;
};

class CChannelView : public QObject {
  Q_OBJECT

 public:
  // The surfaces become children of host, laid out whenever it changes size.
  explicit CChannelView(QWidget* host);

  CChannelSurface* Front() const { return m_front; }
  CChannelSurface* Other() const { return m_other; }
  // The native windows the engine players draw into (created when needed).
  quintptr FrontWindow();
  quintptr OtherWindow();

  ChannelArrangement Arrangement() const { return m_arrangement; }
  void SetArrangement(ChannelArrangement arrangement);
  // The channel key: FrontOnly → Corner → SideBySide → OtherOnly → FrontOnly.
  void Cycle();
  bool IsSwapped() const { return m_bSwapped; }
  void SetSwapped(bool swapped);
  ChannelCorner Corner() const { return m_corner; }
  void SetCorner(ChannelCorner corner);

  // The current recording's other channel: its name, whether it has a picture (a moment whose
  // file of that channel is missing, or one the engine cannot play, has none) and its picture
  // size when known. With no other channel (a recording of a one-camera card) the host shows
  // the front picture alone, whatever the arrangement.
  void SetOtherChannel(const QString& name, bool hasPicture, const QSize& picture);
  void ClearOtherChannel();
  bool HasOtherChannel() const { return !m_otherName.isEmpty(); }
  // The other channel's picture is on the screen now (it has one and the arrangement shows it).
  bool IsOtherShown() const;
  ShownLarge Large() const;
  // The caption a channel without a picture shows under its name.
  void SetNoPictureText(const QString& text);

  // The user changed the arrangement, the swap or the corner (to be kept in the settings).
  std::function<void()> onChanged;
  // How many pictures the host shows beside each other: 2 side by side, else 1; the host is
  // fitted to that many pictures' width, and told when it changes.
  int PicturesAcross() const;
  std::function<void()> onPicturesAcrossChanged;

  void Relayout();

  // ---- from the surfaces ----
  void OnPress(CChannelSurface& surface, const QPoint& global);
  void OnMove(CChannelSurface& surface, const QPoint& global);
  void OnRelease(CChannelSurface& surface, const QPoint& global);
  // The surface is the small picture of Corner.
  bool IsSmall(const CChannelSurface& surface) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowCaption();
  void Changed();
  // Lays out, and tells the host when the number of pictures across changed.
  void Rearrange();

  QWidget* m_host;
  CChannelSurface* m_front;
  CChannelSurface* m_other;
  ChannelArrangement m_arrangement = ChannelArrangement::Corner;
  bool m_bSwapped = false;
  ChannelCorner m_corner = ChannelCorner::BottomRight;
  QString m_otherName;
  bool m_bOtherHasPicture = false;
  QSize m_otherPicture;
  QString m_noPicture;
  int m_nAcross = 1;
  // A press on the small picture: a click swaps, a drag moves it.
  bool m_bPressed = false;
  bool m_bDragging = false;
  QPoint m_pressGlobal;
  QPoint m_pressTopLeft;
};
