// SPDX-License-Identifier: GPL-3.0-or-later
// CTimeReadout: the playback time in the title band: the position and length of the recording
// and of its trip on the first line, the clock time of the frame on the second. The texts come
// ready made (the app writes them in the interface language); this control only draws them,
// and repaints only when one of them changed.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class CTimeReadout : public QWidget {
 public:
  explicit CTimeReadout(QWidget* parent = nullptr);

  // Either may be empty; both empty show nothing (stopped, nothing opened).
  void SetTexts(const QString& position, const QString& clock);
  const QString& GetPositionText() const { return m_strPosition; }
  const QString& GetClockText() const { return m_strClock; }
  // How many repaints the texts have asked for (the clock ticks ten times a second, the texts
  // change once a second).
  int GetTextChanges() const { return m_nTextChanges; }

  // The largest pixel size, from base down to a floor of 8, at which every line fits width.
  static int FittingPixelSize(const QStringList& lines, int width, int base);
  // The lines drawn in a control of width x height: the position and the clock; where the
  // position would have to shrink below a readable size, its recording and trip parts (split
  // at " · ") on lines of their own.
  static QStringList LinesFor(const QString& position, const QString& clock, int width, int height,
                              int* pixelSize = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_strPosition;
  QString m_strClock;
  int m_nTextChanges = 0;
};
