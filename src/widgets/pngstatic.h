// SPDX-License-Identifier: GPL-3.0-or-later
// A picture that is in colour while active and grey while not: the GPS lamp and the logo.
#pragma once

#include <QImage>
#include <QWidget>

class CPngStatic : public QWidget {
  Q_OBJECT
 public:
  explicit CPngStatic(QWidget* parent = nullptr);

  // 1 when PNG picture id exists (and is shown from now on).
  int LoadImage(int resourceId);
  int SetActive(bool active);
  bool IsActive() const { return m_bActive; }
  int GetImageId() const { return m_nImageId; }

  // String ids whose texts name the two states to assistive technology (the GPS lamp's "fix" /
  // "no fix"); 0 for none. The texts are loaded again by UpdateAccessibleText, which the
  // window calls after a language change.
  void SetStateTextIds(unsigned activeId, unsigned inactiveId);
  void UpdateAccessibleText();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_nImageId = 0;
  bool m_bActive = false;
  unsigned m_nActiveTextId = 0;
  unsigned m_nInactiveTextId = 0;
  QImage m_cache;
  bool m_bCacheActive = false;
};
