#pragma once
// The memory worker: compares the executable of every running process with
// the file items of the threat list.

#include <string>

class CScanWorker;
class CThreatList;
class CThreatRecord;

// The memory worker's routine: for every running process whose executable's
// full path can be read, a CatProcess progress event with that path and, for
// the first matching file item (ProcessMatchesFileItem) in list order, one
// CatProcess finding with the item's threat name and the path; the record's
// status becomes "Found". Ends with the CatProcess phase-done event.
void MemoryScanRoutine(CScanWorker& worker);

// Whether a process running `imagePath` is the file item (`itemPath`,
// `itemName`), exactly: for an item with a path the image path equals
// "path\name", for an item without one the image's file name equals the
// name, case ignored both times. Never by containment, as the walks report
// files: a process row is ended by removal, and "host.exe" must not end
// dllhost.exe. An item whose name is empty or only blanks matches no process.
bool ProcessMatchesFileItem(const std::string& imagePath, const std::string& itemPath, const std::string& itemName);

// The first record, in list order, with a file item that `imagePath`
// matches; null when there is none.
CThreatRecord* FirstThreatOfProcess(const CThreatList& threats, const std::string& imagePath);
