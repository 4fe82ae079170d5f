#pragma once
// Ending the program behind a found executable, unregistering found COM
// servers and running the registry editor's exports.

#include <string>

// Ends the first running process whose executable's full path equals `path`
// (case-insensitive) and waits briefly for it to go, so that its file can be
// deleted next. True when a process was ended. A protected process
// (IsProtectedProcess) is never ended.
bool TerminateProcessByPath(const std::string& path);

// True for a process that removal must never end: this program itself, and
// the system's own processes in the Windows folder (csrss, smss, wininit,
// winlogon, services, lsass, svchost, explorer and their like).
bool IsProtectedProcess(const std::string& imagePath);

// Ends every running process whose executable's full path equals `path`
// (case-insensitive), waiting for each to end. True when, afterwards, no
// such process runs. A protected path (IsProtectedProcess) is refused:
// nothing is ended and the result is false.
bool EndProcessesByPath(const std::string& path);

// True when a running process's executable has the full path `path` (case-insensitive).
bool IsProcessRunning(const std::string& path);

// Starts "regsvr32.exe /u [/s] \"path\"" without waiting for it.
void UnregisterComServer(const std::string& path, bool silent);

// Runs `program` with `parameters` hidden and waits up to `timeoutMs` for it
// to end; a program still running then is ended. True when it was started
// and ended by itself within the time.
bool RunAndWait(const std::string& program, const std::string& parameters, unsigned long timeoutMs);
