#pragma once
// Puts a registry record of a backup back with the registry API, from the
// export the archive holds, never through the registry editor. Only what the
// record names is written: for a key record that key and what lies below it,
// for a value record that one value in its key. The export must keep to that
// key: a section outside it, a deletion of any kind, or (for a key record) a
// protected key anywhere in it fails the record and nothing is written.

#include <string>

#include "backup/BackupContents.h"
#include "backup/RegExportReader.h"

// True when what the record names is there now: the key of a key record, the
// value of a value record. What is there is never written over.
bool RegistryRecordPresent(const CBackupItem& item);

// Checks `contents` against the record and writes what it names. False with
// the reason when the export is refused or the registry refused a write; a
// key this call created is removed again then.
bool WriteRegistryRecord(const CBackupItem& item, const RegExport& contents, std::string& why);
