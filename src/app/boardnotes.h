// SPDX-License-Identifier: GPL-3.0-or-later
// The short answers of the window's commands: notes for the status board, which go away by
// themselves (nothing to click away, so a countdown or the playback goes on under them), the
// texts of results that name a folder, and opening that folder.
#pragma once

#include <QString>

struct ScanReport;

namespace boardnote {


// Long enough to read a file name, short enough not to hide the picture's lower edge for long.
inline constexpr int kNoteMs = 6000;

// "Snapshot saved: Frame 1.jpg": the file's name, not its path, which the board cannot hold.
QString SnapshotNote(const QString& path);
// How many files of the card just opened could not be read; empty when every one could.
QString ScanNote(const ScanReport& report);
// The message of a finished copy: how many files went into which folder.
QString CopyFinishedText(int copied, const QString& folder);
// Opens folder in the desktop's file manager; false when nothing took it.
bool OpenFolder(const QString& folder);

}  // namespace boardnote
