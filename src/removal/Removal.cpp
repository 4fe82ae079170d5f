#include "removal/Removal.h"

#include <windows.h>

#include "framework/ProgramString.h"
#include "platform/FolderTools.h"
#include "platform/Processes.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "removal/ActionLog.h"
#include "removal/ProcessTools.h"
#include "removal/ProtectedPaths.h"
#include "removal/RegistryRemoval.h"
#include "resource.h"
#include "settings/SettingsStore.h"

namespace {

const char kDeleted[] = "Deleted";
const char kFailed[] = "Operation Failed";

std::string Record(const char* type, bool deleted, const std::string& value) {
    return ActionLogRecord(type, deleted ? "DELETED" : "DELETE FAILED", value);
}

// The text after the last "." of a path; "" when there is none.
std::string Extension(const std::string& path) {
    const std::size_t dot = platform::FindLastChar(path, '.');
    return dot == platform::npos ? std::string() : path.substr(dot + 1);
}

// Registry rows act on the root, key and value name the scan tested (kept
// with the row), never on the shown text taken apart again. A row without a
// known root is not acted on. Success means the item is not there afterwards:
// one that was already gone counts as removed.
bool RemoveRegistryKey(const CRowSnapshot& row) {
    const HKEY root = platform::RootKeyFromName(row.regRoot);
    if (root == nullptr || IsProtectedRegistryKey(row.regRoot, row.regKey)) return false;
    DeleteRegistryKeyTree(root, row.regKey);
    return RegistryKeyGone(root, row.regKey);
}

bool RemoveRegistryValue(const CRowSnapshot& row) {
    const HKEY root = platform::RootKeyFromName(row.regRoot);
    if (root == nullptr) return false;
    DeleteRegistryValue(root, row.regKey, row.regValueName);
    return RegistryValueGone(root, row.regKey, row.regValueName);
}

// A file or cookie is removed when nothing is at its path afterwards, also
// when it was gone before (another row named the same file).
bool DeleteFileGone(const std::string& path) {
    ::DeleteFileA(path.c_str());
    return !PathExists(path);
}

// Whether a deletion of `path` that failed with `error` may have failed
// because a running program holds the file. A read-only file fails the same
// way, but for its attribute: ending its program would not free it.
bool FailedInUse(const std::string& path, DWORD error) {
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) return false;
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

// A running executable can't be deleted: only when the deletion fails that
// way are the processes of exactly that file ended, and the deletion tried
// again, for a bounded time (the system may hold the file a moment after its
// last process went) that keeps the window painted.
bool RemoveExecutable(const std::string& path) {
    const bool deleted = ::DeleteFileA(path.c_str()) != 0;
    const DWORD error = ::GetLastError();
    if (deleted || !PathExists(path)) return !PathExists(path);
    if (!FailedInUse(path, error)) return false;
    std::size_t ended = 0;
    EndProcessesByPath(path, &ended);  // whatever it could not end keeps the file, which decides
    if (ended == 0) return DeleteFileGone(path);
    constexpr DWORD kRetryMs = 2000, kStepMs = 100;
    for (DWORD waited = 0; !DeleteFileGone(path) && waited < kRetryMs; waited += kStepMs) {
        platform::WaitKeepingWindowsPainted(nullptr, kStepMs);
    }
    return !PathExists(path);
}

bool RemoveFile(const std::string& path, const CSettingsStore& settings) {
    if (IsProtectedFile(path, settings.databasePath)) return false;
    const std::string extension = Extension(path);
    if (platform::EqualsNoCase(extension, "exe")) return RemoveExecutable(path);
    if (platform::EqualsNoCase(extension, "dll") || platform::EqualsNoCase(extension, "ocx")) {
        UnregisterComServer(path, true);
    }
    return DeleteFileGone(path);
}

// A folder row whose path holds a plain file is not removed (and so fails):
// DeleteFolder leaves files alone.
bool RemoveFolder(const std::string& path) {
    return !IsProtectedFolder(path) && DeleteFolder(path) && !PathExists(path);
}

bool RemoveCookie(const std::string& path, const CSettingsStore& settings) {
    return !IsProtectedFile(path, settings.databasePath) && DeleteFileGone(path);
}

// Ends every process that runs exactly the row's executable; removed only
// when all of them ended and none is left running (ProcessTools.h has the
// rules: the program itself and the system's programs are refused).
bool RemoveProcess(const std::string& imagePath) { return EndProcessesByPath(imagePath); }

// Removes one row's item; true when it is gone.
bool RemoveRow(const CRowSnapshot& row, const CSettingsStore& settings) {
    switch (row.category) {
        case CatRegKey: return RemoveRegistryKey(row);
        case CatRegValue: return RemoveRegistryValue(row);
        case CatFile: return RemoveFile(row.value, settings);
        case CatFolder: return RemoveFolder(row.value);
        case CatCookie: return RemoveCookie(row.value, settings);
        case CatProcess: return RemoveProcess(row.value);
        case CatDriveScan:
        case CatFolderScan: return true;  // no row has these: nothing to do
    }
    return true;
}

}  // namespace

void RemoveCheckedItems(IResultsHost& host, const CSettingsStore& settings) {
    if (!host.InResultsMode()) return;
    if (host.RowCount() == 0) {
        host.ShowMessage(LoadProgramString(IDS_NO_ITEMS));
        return;
    }
    bool anyFailed = false;
    for (CRowSnapshot& row : host.CollectRows()) {
        // A row an earlier Delete removed is done: not acted on or logged again.
        if (row.checked != 1 || row.status == kDeleted) continue;
        const bool removed = RemoveRow(row, settings);
        row.status = removed ? kDeleted : kFailed;
        anyFailed = anyFailed || !removed;
        host.UpdateRowStatus(row);
        // Categories that make no rows are neither acted on nor logged.
        if (const RowCategory* category = FindRowCategory(row.category)) {
            AppendActionLog(settings, Record(category->record, removed, row.value));
        }
    }
    host.ShowMessage(LoadProgramString(anyFailed ? IDS_REMOVE_FAILED : IDS_ITEMS_REMOVED));
}
