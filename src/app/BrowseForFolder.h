#pragma once
// Choosing a folder with the platform's folder browser (through the prompt
// seam), for commands that work on a folder the user picks.

#include <windows.h>

#include <string>

// Shows the folder browser over the desktop, file-system folders only, with
// `title` above the tree and owned by `owner` (the main window; null when
// there is none). The chosen folder's path; `initial` when the user cancels,
// and also, after the message "Cannot use this path!", when the choice has no
// file-system path.
std::string BrowseForFolder(const std::string& title, const std::string& initial, HWND owner = nullptr);
