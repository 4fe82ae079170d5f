#pragma once
// Ending the programs behind a found executable, unregistering found COM
// servers and running the registry editor's exports.
//
// The rules for ending a process (EndProcessesByPath):
// - Only a process whose executable's full path equals the given path
//   (ignoring case; a short or relative spelling of the path is first made
//   full and long) is ended; a name that only contains, or is contained in,
//   another program's name ends nothing.
// - Each process is opened once, with the rights to query, end and wait for
//   it; its path is read on that handle, compared and checked for protection
//   there, and that same handle ends it and is waited on. An id the system
//   hands to another process between the listing and the opening can
//   therefore only lead to that other process being read, never ended.
// - Never ended: this program's own process (known by its id); a process
//   whose executable lies in the system folders or below (System32 and
//   SysWOW64 of the machine's real Windows folder, also on a terminal
//   server); the shell, explorer.exe in the Windows folder. The same names
//   anywhere else are ordinary programs.
// - Failure is reported, never hidden: no process list, a matching process
//   that is protected, can't be opened or ended, or has not ended within the
//   wait, and one that still runs (or may: its path can't be read but its
//   name is the executable's) at a fresh look afterwards.
// - The wait is bounded (a few seconds for all processes of one call) and
//   keeps the calling thread's windows painted.

#include <cstddef>
#include <string>

// True for a program removal must never end, by where its executable lies:
// in or below the 32-bit or 64-bit system folder of the machine's Windows
// folder (as GetSystemWindowsDirectory gives it, not a terminal-server user's
// own), or explorer.exe directly in that Windows folder. Case is ignored and
// "." and ".." parts are resolved first. The same name elsewhere is not
// protected. When the Windows folder can't be read, every program counts as protected.
bool IsProtectedProcess(const std::string& imagePath);

// Ends every running process whose executable's full path equals `path`
// (case-insensitive) and waits for each to end, following the rules at the
// top of this file. True when every such process was ended and, at a fresh
// look afterwards, none runs; true at once, ending nothing, when none runs.
// `endedCount`, when given, receives the number of processes ended.
bool EndProcessesByPath(const std::string& path, std::size_t* endedCount = nullptr);

// True when a running process's executable has the full path `path` (case-insensitive).
bool IsProcessRunning(const std::string& path);

// For tests: called with the id of each listed process right before it is
// opened to be checked and ended; the id returned is opened instead. It stands
// for the system giving a listed id to another process in between. Null (the
// default) opens the listed id.
using ProcessIdSeam = unsigned long (*)(unsigned long listedId);
void SetProcessIdSeam(ProcessIdSeam seam);

// Starts "regsvr32.exe /u [/s] \"path\"" without waiting for it.
void UnregisterComServer(const std::string& path, bool silent);

// Runs `program` with `parameters` hidden and waits up to `timeoutMs` for it
// to end; a program still running then is ended. True when it was started
// and ended by itself within the time.
bool RunAndWait(const std::string& program, const std::string& parameters, unsigned long timeoutMs);
