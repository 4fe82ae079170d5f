#pragma once
// The backup archive: copies of the checked findings, registry exports and a
// manifest, packed into a .zip the user names, with the origin tag that lets
// restore trust it (BackupOrigin.h).

#include <string>

#include "results/RowSnapshot.h"

class CSettingsStore;

// Saves every checked row's item into the work folder, then packs the work
// folder into "<chosen path>.zip". Each copy gets a place of its own (see
// CopyPlace in Backup.cpp) and a manifest record naming its archive entry;
// registry rows get a record naming their key (and value) and export. Items
// that can't be saved (among them places restore could never write back, and
// folder rows naming a protected place, a link or the work folder) show
// "Operation Failed" and get no manifest record; the others show "Backup".
//
// The archive is written under a temporary name beside the chosen one and
// moves over "<chosen path>.zip" only when it is complete, so a failed backup
// never destroys an earlier one; afterwards the work folder is emptied. The
// backup reports failure when any item or any copy could not go into the
// archive, or when the work folder left by an earlier backup can't be
// emptied; when no checked row has anything to save it says so and writes no
// archive. The account's backup secret is kept under the settings' key. Does
// nothing outside results mode.
void BackupCheckedItems(IResultsHost& host, const CSettingsStore& settings);

// The work folder: the temporary folder followed by "vorbackup".
std::string BackupWorkFolder();

// Appends one record to the manifest "Config.ini" in the work folder; false
// when it could not be written (the item then counts as not saved).
bool AppendBackupManifest(const std::string& record);

// The file dialogs' filter for backup archives (save and open).
inline constexpr char kArchiveFilter[] = "Backup (*.zip)|*.zip|All Files (*.*)|*.*||";

// How long one registry export may take before it counts as failed.
inline constexpr unsigned long kExportTimeoutMs = 30000;

// The registry editor in the Windows folder, by its full path (never looked
// up in the current folder).
std::string RegistryEditorPath();
