// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's tooltips: a tip window with a 32 x 32 picture beside the tool's text.
// Registering a tool also gives the tool its accessible name, so a screen reader says what
// the tip says, in the same language.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

class CKetraToolTipCtrl : public QWidget {
  Q_OBJECT
 public:
  struct _STOOLTIPSUBINFO {
    int nToolId = 0;
    int nReserved = 0;
    int nBitmapId = 0;
  };

  explicit CKetraToolTipCtrl(QWidget* parent = nullptr);
  ~CKetraToolTipCtrl() override;

  // Attaches the tip to owner's window; active decides whether tips show at all.
  bool CreateTip(QWidget* owner, int style = 0, bool active = true);
  void Activate(bool active);
  bool IsActive() const { return m_bActive; }

  // Registers a tool; rect is kept for a later use of areas (the whole window counts now).
  bool AddTool(QWidget* tool, const QString& text, const QRect& rect = QRect(), int toolId = 0);
  void DelTool(QWidget* tool, int toolId = 0);
  void RemoveAllTools();
  int GetToolCount() const { return static_cast<int>(m_vecToolWnds.size()); }

  void AddToolImage(int toolId, int reserved, int bitmapId);
  void ClearToolImages();

  QSize GetIconSize() const { return QSize(32, 32); }

  // Shows the tip of a registered tool below pos (global); false for an unknown tool or while
  // inactive.
  bool ShowTip(QWidget* tool, const QPoint& globalPos);
  void HideTip();
  bool IsTipShown() const { return isVisible(); }
  QString GetShownText() const { return m_strShown; }
  int GetShownIconId() const { return m_nShownIcon; }

  // Hides the tip on the events that end it (key presses, button presses); Qt raises the tip
  // itself through its tooltip events, so this only needs the events that hide it.
  void RelayMouseEvent(QEvent* event);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Tool {
    QPointer<QWidget> wnd;
    QString text;
    int id = 0;
  };
  int IconFor(int toolId) const;
  void Relayout();

  std::vector<Tool> m_vecToolWnds;
  std::vector<_STOOLTIPSUBINFO> m_vecSubInfo;
  QPointer<QWidget> m_owner;
  bool m_bActive = true;
  QString m_strShown;
  int m_nShownIcon = 0;
  QPointer<QWidget> m_shownTool;
};
