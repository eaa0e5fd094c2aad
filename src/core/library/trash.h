// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's trash (the freedesktop.org layout every Linux file manager reads), so that a
// deleted recording can be restored from the file manager's Trash.
#pragma once

#include <string>

// Moves the file at path into a trash on its own file system: the home trash
// ($XDG_DATA_HOME/Trash) when path lies on the home folder's file system, else the volume's
// own ($topdir/.Trash/$uid when the volume's administrator made one, else $topdir/.Trash-$uid).
// The file is renamed, never copied, so a memory card's recording stays on its card. False,
// with the reason in error, when no trash can take it (a read-only medium, a file system
// without room for a trash folder); the file is then left where it was.
bool MoveToTrash(const std::string& path, std::string& error);

// The home trash folder: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
std::string HomeTrashFolder();
