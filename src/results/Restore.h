#pragma once
// "Restore from Backup...": puts the items of a backup archive back where
// they were found. The archive is read and checked whole before anything is
// changed; files that exist already are never overwritten.

#include <windows.h>

#include <string>

class CSettingsStore;
struct CBackupItem;
class CZipArchiveReader;

// What became of one item.
enum class RestoreOutcome { Restored, Skipped, Failed };

// Asks for an archive with the open-file dialog, checks it, asks whether to
// restore what it holds, restores it (with action-log records when the
// settings keep a log) and says what happened. Every question and message
// goes through the prompt seam, owned by `owner`.
void RestoreFromBackup(HWND owner, const CSettingsStore& settings);

// Puts one checked item back: a file, folder or cookie from its entry, or a
// registry export through the registry editor.
RestoreOutcome RestoreItem(CZipArchiveReader& zip, const CBackupItem& item);

// The question shown before anything is restored.
std::string RestoreQuestion(int files, int folders, int cookies, int exports);
