#pragma once
// The backup archive: copies of the checked findings, registry exports and a
// manifest, packed into a .zip the user names.

#include <string>

#include "results/RowSnapshot.h"

// Saves every checked row's item into the work folder, then packs the work
// folder into "<chosen path>.zip". Items that can't be saved show "Operation
// Failed" and get no manifest record; the others show "Backup". Does nothing
// outside results mode.
void BackupCheckedItems(IResultsHost& host);

// The work folder: the temporary folder followed by "vorbackup".
std::string BackupWorkFolder();

// Appends one record to the manifest "Config.ini" in the work folder.
void AppendBackupManifest(const std::string& record);

// The file dialogs' filter for backup archives (save and open).
inline constexpr char kArchiveFilter[] = "Backup (*.zip)|*.zip|All Files (*.*)|*.*||";

// How long one registry export (or import) may take before it counts as failed.
inline constexpr unsigned long kExportTimeoutMs = 30000;
