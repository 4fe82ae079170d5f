#pragma once
// Removal of the checked findings, with the action log.

#include <string>

#include "results/RowSnapshot.h"

class CSettingsStore;

// Removes every checked row's item from the machine, category by category,
// shows each outcome in the row and logs each action when the settings ask
// for it. A row shows "Deleted" only when its item is not there afterwards
// (one already gone counts); otherwise "Operation Failed", with a failure
// record. Registry rows are acted on under the root, key and value name the
// scan found them at (the snapshot's reg fields). Rows whose item is a
// protected place or key (see ProtectedPaths.h) are refused and fail. Rows
// already "Deleted" by an earlier run are skipped. Does nothing outside
// results mode.
void RemoveCheckedItems(IResultsHost& host, const CSettingsStore& settings);
