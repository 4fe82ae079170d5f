#include "results/Removal.h"

#include <windows.h>

#include "platform/Text.h"
#include "resource.h"
#include "results/ActionLog.h"
#include "results/FolderTools.h"
#include "results/ProcessTools.h"
#include "results/ProtectedPaths.h"
#include "results/RegistryRemoval.h"
#include "settings/SettingsStore.h"

namespace {

const char kDeleted[] = "Deleted";
const char kFailed[] = "Operation Failed";

std::string Record(const char* type, bool deleted, const std::string& value) {
    return platform::Format("[TYPE:%s]\r\n[ACTION:%s]\r\n[VALUE:%s]\r\n", type, deleted ? "DELETED" : "DELETE FAILED",
                            value.c_str());
}

// The text after the last "." of a path; "" when there is none.
std::string Extension(const std::string& path) {
    const std::size_t dot = platform::FindLastChar(path, '.');
    return dot == platform::npos ? std::string() : path.substr(dot + 1);
}

// A key or value that is already gone counts as removed.
bool RegistryDeleteSucceeded(LONG result) { return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND; }

bool RemoveRegistryKey(const std::string& value) {
    std::string root, keyPath, last;
    SplitRegistryPath(value, root, keyPath, last);
    const std::string subkey = keyPath + "\\" + last;
    if (!IsDeletableKeyPath(subkey)) return false;
    return RegistryDeleteSucceeded(DeleteRegistryKeyTree(RootKeyFromName(root), subkey));
}

bool RemoveRegistryValue(const std::string& value) {
    std::string root, keyPath, name;
    SplitRegistryPath(value, root, keyPath, name);
    return RegistryDeleteSucceeded(DeleteRegistryValue(RootKeyFromName(root), keyPath, name));
}

bool RemoveFile(const std::string& path, const CSettingsStore& settings) {
    if (IsProtectedFile(path, settings.databasePath)) return false;
    const std::string extension = Extension(path);
    if (platform::EqualsNoCase(extension, "exe")) {
        TerminateProcessByPath(path);
    } else if (platform::EqualsNoCase(extension, "dll") || platform::EqualsNoCase(extension, "ocx")) {
        UnregisterComServer(path, true);
    }
    return ::DeleteFileA(path.c_str()) != FALSE;
}

bool RemoveFolder(const std::string& path) { return !IsProtectedFolder(path) && DeleteFolder(path); }

bool RemoveCookie(const std::string& path, const CSettingsStore& settings) {
    return !IsProtectedFile(path, settings.databasePath) && ::DeleteFileA(path.c_str()) != FALSE;
}

// Ends every process that runs the row's executable; removed only when none
// is left running. The program itself and the system's processes are refused.
bool RemoveProcess(const std::string& imagePath) { return EndProcessesByPath(imagePath); }

}  // namespace

std::string LoadProgramString(unsigned id) {
    char buffer[1024];
    const int length = ::LoadStringA(::GetModuleHandleA(nullptr), id, buffer, sizeof(buffer));
    return std::string(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

void RemoveCheckedItems(IResultsHost& host, const CSettingsStore& settings) {
    if (!host.InResultsMode()) return;
    if (host.RowCount() == 0) {
        host.ShowMessage(LoadProgramString(IDS_NO_ITEMS));
        return;
    }
    bool anyFailed = false;
    for (CRowSnapshot& row : host.CollectRows()) {
        if (row.checked != 1) continue;
        const std::string& category = row.category;
        const char* type = nullptr;  // the log record's TYPE; none for categories nothing is done for
        bool removed = true;
        if (platform::EqualsNoCase(category, "RegKey")) {
            type = "REGKEY";
            removed = RemoveRegistryKey(row.value);
        } else if (platform::EqualsNoCase(category, "RegValue")) {
            type = "REGKEY";  // stored logs record values as keys
            removed = RemoveRegistryValue(row.value);
        } else if (platform::EqualsNoCase(category, "File")) {
            type = "FILE";
            removed = RemoveFile(row.value, settings);
        } else if (platform::EqualsNoCase(category, "Folder")) {
            type = "DIRECTORY";
            removed = RemoveFolder(row.value);
        } else if (platform::EqualsNoCase(category, "Cookie")) {
            type = "COOKIE";
            removed = RemoveCookie(row.value, settings);
        } else if (platform::EqualsNoCase(category, "Process")) {
            type = "PROCESS";
            removed = RemoveProcess(row.value);
        }
        row.status = removed ? kDeleted : kFailed;
        anyFailed = anyFailed || !removed;
        host.UpdateRowStatus(row);
        if (type != nullptr) AppendActionLog(settings, Record(type, removed, row.value));
    }
    host.ShowMessage(LoadProgramString(anyFailed ? IDS_REMOVE_FAILED : IDS_ITEMS_REMOVED));
}
