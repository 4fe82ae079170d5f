#pragma once
// Removal of the checked findings, with the action log.

#include <string>

#include "results/RowSnapshot.h"

class CSettingsStore;

// Removes every checked row's item from the machine, category by category,
// shows each outcome in the row and logs each action when the settings ask
// for it. Rows whose item is a protected place (see ProtectedPaths.h) are
// refused and show "Operation Failed". Does nothing outside results mode.
void RemoveCheckedItems(IResultsHost& host, const CSettingsStore& settings);

// The text of string-table entry `id` of the program.
std::string LoadProgramString(unsigned id);
