// SPDX-License-Identifier: GPL-3.0-or-later
// The G-sensor strip chart: three acceleration curves around the playback time, a cursor and
// a legend whose entries switch their curve on and off, and the recording's incidents as
// coloured marks. The recording library drives it through IGSensorCtrl.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <vector>

#include "core/library/libraryviews.h"
#include "widgets/incidentmarks.h"

class CGSensorCtrl : public QWidget, public IGSensorCtrl {
  Q_OBJECT
 public:
  static constexpr QRgb kBackground = 0xFF000000;
  static constexpr QRgb kCentreLine = 0xFFFFFFFF;
  static constexpr QRgb kAxisGrey = 0xFF666666;
  static constexpr QRgb kAxisColours[3] = {0xFFFFFF00, 0xFF3CFF3C, 0xFFFF3C3C};  // X, Y, Z
  static constexpr QRgb kCursor = 0xFF0000FF;
  static constexpr QRgb kLegendDimmed = 0xFFA0A0A0;

  explicit CGSensorCtrl(QWidget* parent = nullptr);
  ~CGSensorCtrl() override;

  // IGSensorCtrl
  void ClearData() override;
  bool AddSamples(const GSensorPoint* samples, size_t count) override;
  void UpdateTimeBase() override;
  void SetSampleRate(double samplesPerMs) override;
  void SetRange(double sensorRange, double displayRange) override;
  void SetPixelsPerMs(double pixelsPerMs) override;
  void SetWindowMode(int mode) override;
  void SetCurrentTime(int ms) override;
  void SetIdle(bool idle) override;
  void Repaint() override;

  // What the chart shows, for the window and for tests.
  size_t GetSampleCount() const { return m_samples.size(); }
  double GetTotalTime() const { return m_dblTotalTime; }
  double GetWindowLength() const { return m_dblWindowLength; }
  // The window the wheel chose (ms), 0 while the chart shows what its mode gives.
  double GetZoomWindow() const { return m_dblZoomWindow; }
  // As the wheel does: positive notches zoom in around the cursor, negative ones out.
  void Zoom(int notches);
  double GetWindowStart() const { return m_dblWindowStart; }
  double GetCurrentTime() const { return m_dblCurrentTime; }
  bool IsIdle() const { return m_bIdle; }
  bool IsAxisShown(int axis) const;  // 0 X, 1 Y, 2 Z
  void SetAxisShown(int axis, bool shown);
  QRect GetPlotRect() const;
  // The axis value at the current time, in G (0 when there is no sample there).
  double GetAxisValue(int axis) const;
  // "X: 0.1234 G" style legend text of one axis (without the trailing spaces).
  QString GetLegendText(int axis) const;
  // Hit area of a legend entry as last painted (empty before the first paint).
  QRect GetLegendRect(int axis) const;

  // The incidents of the recording shown (times in it); the set's description becomes the
  // chart's accessible description. An empty set takes the marks away.
  void SetIncidentMarks(const IncidentMarkSet& marks);
  const IncidentMarkSet& GetIncidentMarks() const { return m_marks; }
  // Where each mark falls in the chart's window now (x in the control), in the order of the
  // set; -1 for a mark outside the window.
  std::vector<int> IncidentMarkXs() const;

 protected:
  // The pointer resting on an incident mark shows the mark's tooltip.
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // The window drawn, in whole ms: the mode's, or the shorter one the wheel chose.
  int ShownWindow(int plotWidth) const;
  void RecomputeTimeBase();
  void UpdateAccessibleText();
  void PaintChart(QPainter& painter);
  void PaintStaticLayer(QPainter& painter, int window);

  std::vector<GSensorPoint> m_samples;  // in g
  double m_dblSamplesPerMs = 0.016;
  double m_dblTotalTime = 0;
  double m_dblWindowLength = 0;
  double m_dblWindowStart = 0;
  double m_dblFixedWindowLength = 60000;
  double m_dblZoomWindow = 0;
  int m_nWheelRest = 0;  // eighths of a degree short of a notch (fine-grained wheels)
  double m_dblPixelsPerMs = 0.025;
  int m_iWindowMode = 0;
  int m_iTickInterval = 200;
  double m_dblCurrentTime = 0;
  double m_dblSensorRange = 2.0;
  double m_dblDisplayRange = 2.0;
  bool m_bIdle = false;
  std::array<bool, 3> m_bAxisShown{true, true, true};
  std::array<QRect, 3> m_rcLegend{};
  QImage m_staticLayer;
  int m_nStaticWindow = 0;
  double m_dblStaticRange = 0;
  IncidentMarkSet m_marks;
};
