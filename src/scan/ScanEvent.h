#pragma once
// The record that crosses from a scan worker to the receiver of scan events.

#include <cstdint>
#include <string>

// What happened. Values are fixed: receivers store and compare them.
enum ScanEventKind : int32_t {
    EventProgress = 0,   // an item is being examined; displayValue names it
    EventFinding = 1,    // an item was found
    EventPhaseDone = 2,  // a phase, or the first half of one, has ended; all strings empty
};

// What the event is about. Values are fixed: receivers store and compare them.
// A finding's category is also its row's (see results/RowSnapshot.h).
enum ScanCategory : int32_t {
    CatRegKey = 0,
    CatRegValue = 1,
    CatFile = 2,
    CatFolder = 3,
    CatCookie = 4,
    CatDriveScan = 5,   // phase-done of the drive walk only
    CatProcess = 6,     // the memory worker: running processes
    CatFolderScan = 7,  // phase-done of the folder walk only
};

class CScanEvent {
public:
    CScanEvent() = default;
    CScanEvent(int32_t eventKind, ScanCategory eventCategory, std::string threat = {}, std::string display = {},
               std::string main = {}, std::string sub = {}, std::string name = {})
        : kind(eventKind),
          category(eventCategory),
          threatName(std::move(threat)),
          displayValue(std::move(display)),
          regMain(std::move(main)),
          regSub(std::move(sub)),
          regName(std::move(name)) {}
    virtual ~CScanEvent() = default;
    CScanEvent(const CScanEvent&) = default;
    CScanEvent& operator=(const CScanEvent&) = default;

    int32_t kind = EventProgress;
    ScanCategory category = CatRegKey;
    std::string threatName;    // the threat record's name; empty for walk progress and phase-done
    std::string displayValue;  // what is examined or was found; empty for phase-done
    // Registry events only: the item's main, sub and value; in a finding,
    // regMain is the full name of the root the item was found under.
    std::string regMain;
    std::string regSub;
    std::string regName;
};
