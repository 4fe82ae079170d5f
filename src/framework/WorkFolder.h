#pragma once
// The program's work folder: where "Backup..." gathers the copies before they
// go into the archive, the temporary folder followed by "vorbackup". What
// lies there are the program's own copies of findings, never findings of
// their own: scans leave it out.

#include <string>

// The work folder's path as the temporary folder names it, without a trailing backslash.
std::string ProgramWorkFolder();

// True when `path` is the work folder or lies inside it (compared in full,
// long, case-insensitive form, so a short name does not hide it).
bool IsInProgramWorkFolder(const std::string& path);
