// SPDX-License-Identifier: GPL-3.0-or-later
// The one look of the whole program: a dark palette on the Fusion style, set on the application
// once at start-up, so that every window, menu, message box and Qt's own file dialogs share it.
#pragma once

class QPalette;

// The dark colours: light text on near-black, the window's blue as the accent.
QPalette DarkPalette();

// Sets the style and the palette on the running application. Call once, after the
// QApplication exists and before the first window is made.
void ApplyApplicationLook();

// What the palette cannot say: the radio buttons' look. Set it on the radio buttons only (a
// style sheet on a dialog would take the palette away from every other control).
const char* DarkRadioStyleSheet();
