// SPDX-License-Identifier: GPL-3.0-or-later
// What screen readers are shown of the program as a whole: the main window as a frame named
// after the program, and only the program's own windows below the application (the web
// engine's internal off-screen window is no window of the user's).
#pragma once

// Installs the accessibility factories. Call once, after the QApplication exists and before
// anything asks for an accessible interface (the first window shown does).
void InstallAppAccessibility();
