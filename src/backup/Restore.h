#pragma once
// "Restore from Backup...": puts the items of a backup archive back where
// they were found. The archive is read and checked whole before anything is
// changed; files that exist already are never overwritten.

#include <windows.h>

class CSettingsStore;

// Asks for an archive with the open-file dialog, checks it, asks whether to
// restore what it holds, restores it (with an action-log record per item when
// the settings keep a log) and says what happened. Every question and message
// goes through the prompt seam, owned by `owner`.
void RestoreFromBackup(HWND owner, const CSettingsStore& settings);
