// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/applicationlook.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

QPalette DarkPalette() {
  const QColor window(30, 33, 38);
  const QColor base(20, 22, 26);
  const QColor text(222, 226, 232);
  const QColor dimText(120, 126, 136);
  const QColor button(44, 49, 57);
  const QColor accent(20, 120, 240);

  QPalette p;
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, QColor(27, 30, 35));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::PlaceholderText, dimText);
  p.setColor(QPalette::Button, button);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::Light, QColor(70, 76, 86));
  p.setColor(QPalette::Midlight, QColor(56, 61, 70));
  p.setColor(QPalette::Mid, QColor(38, 42, 48));
  p.setColor(QPalette::Dark, QColor(14, 15, 18));
  p.setColor(QPalette::Shadow, Qt::black);
  p.setColor(QPalette::Highlight, accent);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, QColor(80, 168, 250));
  p.setColor(QPalette::LinkVisited, QColor(150, 130, 240));
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  // setColor without a group writes the active, inactive and disabled colours alike, so the
  // disabled ones have to be set after the calls above or they would be overwritten.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, dimText);
  }
  // A disabled input field takes the window's colour and no longer stands out as a place to type.
  p.setColor(QPalette::Disabled, QPalette::Base, window);
  p.setColor(QPalette::Disabled, QPalette::Button, QColor(36, 40, 46));
  p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(60, 66, 76));
  p.setColor(QPalette::Disabled, QPalette::HighlightedText, dimText);
  return p;
}

void ApplyApplicationLook() {
  // Fusion draws everything from the palette; a desktop's own style or theme would bring its
  // light colours back into some dialogs and not others.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
    QApplication::setStyle(fusion);
  // Set even when Fusion could not be created, so the colours apply under whatever style is in
  // use.
  QApplication::setPalette(DarkPalette());
}

// The style's radio indicator nearly vanishes on the dark ground; this one keeps its ring and dot.
const char* DarkRadioStyleSheet() {
  // The indicator is 12 px plus a 2 px border on each side, 16 px in all, so a radius of 8 px
  // makes it a circle. The short step from 0.55 to 0.65 softens the dot's edge.
  return "QRadioButton { color: #dee2e8; spacing: 8px; }"
         "QRadioButton:disabled { color: #787e88; }"
         "QRadioButton::indicator { width: 12px; height: 12px; border-radius: 8px;"
         " border: 2px solid #7a8494; background: #14161a; }"
         "QRadioButton::indicator:hover { border-color: #a8b2c0; }"
         "QRadioButton::indicator:checked { border-color: #1478f0; background: qradialgradient("
         "cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 #1478f0, stop:0.55 #1478f0,"
         " stop:0.65 #14161a, stop:1 #14161a); }";
}
