#pragma once
// "Restore from Backup...": puts the items of a backup archive back where
// they were found, and only that. An archive is restored only when its origin
// tag shows that this program made it on this Windows account
// (BackupOrigin.h); everything else is refused before anything changes. Of a
// genuine archive, a record whose place restore may not write
// (RestorePlaces.h) fails on its own and nothing is written for it. Files,
// folders' files and registry keys or values that exist already are never
// overwritten. Files go in whole (PlacedFile.h); registry records are written
// with the registry API (RegistryRestore.h), never by the registry editor.

#include <windows.h>

class CSettingsStore;

// Asks for an archive with the open-file dialog, checks it, asks whether to
// restore what it holds, restores it (with an action-log record per item when
// the settings keep a log) and says what happened. Every question and message
// goes through the prompt seam, owned by `owner`; the checking and restoring
// run while `owner` keeps painting (and is disabled). The account's backup
// secret is read from the settings' key.
void RestoreFromBackup(HWND owner, const CSettingsStore& settings);
