#pragma once
// The backup archive: copies of the checked findings, registry exports and a
// manifest, packed into a .zip the user names.

#include <string>

#include "results/RowSnapshot.h"

// Saves every checked row's item into the work folder, then packs the work
// folder into "<chosen path>.zip". Each copy gets a place of its own (see
// CopyPlace in Backup.cpp) and a manifest record naming its archive entry.
// Items that can't be saved (among them folder rows naming a protected place,
// a link or the work folder) show "Operation Failed" and get no manifest
// record; the others show "Backup". The backup reports failure when any item
// or any copy could not go into the archive, or when the work folder left by
// an earlier backup can't be emptied. Does nothing outside results mode.
void BackupCheckedItems(IResultsHost& host);

// The work folder: the temporary folder followed by "vorbackup".
std::string BackupWorkFolder();

// Appends one record to the manifest "Config.ini" in the work folder; false
// when it could not be written (the item then counts as not saved).
bool AppendBackupManifest(const std::string& record);

// The file dialogs' filter for backup archives (save and open).
inline constexpr char kArchiveFilter[] = "Backup (*.zip)|*.zip|All Files (*.*)|*.*||";

// How long one registry export (or import) may take before it counts as failed.
inline constexpr unsigned long kExportTimeoutMs = 30000;
