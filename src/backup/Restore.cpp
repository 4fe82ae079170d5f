#include "backup/Restore.h"

#include "backup/Backup.h"
#include "backup/BackupContents.h"
#include "backup/ZipArchiveReader.h"
#include "framework/Product.h"
#include "framework/Prompt.h"
#include "platform/FolderTools.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/UniqueHandle.h"
#include "removal/ActionLog.h"
#include "removal/ProcessTools.h"
#include "settings/SettingsStore.h"

namespace {

// What became of one item.
enum class RestoreOutcome { Restored, Skipped, Failed };

constexpr UINT kMessageFlags = MB_SETFOREGROUND | MB_TOPMOST;

int Show(HWND owner, const std::string& text, UINT flags) {
    return framework::Prompt().MessageBox(owner, text, kProductName, flags | kMessageFlags);
}

// Creates the folder that will hold `path`; true when it is there.
bool MakeParentFolder(const std::string& path) {
    const std::string parent = platform::ParentPath(path);
    return !parent.empty() && (FolderExists(parent) || (CreateFolderPath(parent) && FolderExists(parent)));
}

RestoreOutcome RestoreFile(CZipArchiveReader& zip, const CBackupItem& item) {
    if (item.entry.empty()) return RestoreOutcome::Failed;
    if (PathExists(item.path)) return RestoreOutcome::Skipped;
    const std::size_t index = zip.Find(item.entry);
    if (index == CZipArchiveReader::npos || !MakeParentFolder(item.path)) return RestoreOutcome::Failed;
    return zip.Extract(index, item.path) ? RestoreOutcome::Restored : RestoreOutcome::Failed;
}

// Puts back every entry below the folder's prefix that is missing; what is
// there already stays as it is.
RestoreOutcome RestoreFolder(CZipArchiveReader& zip, const CBackupItem& item) {
    if (item.entry.empty()) return RestoreOutcome::Failed;
    const bool existed = PathExists(item.path);
    if (existed && !FolderExists(item.path)) return RestoreOutcome::Failed;  // a file stands in its place
    if (!existed && !CreateFolderPath(item.path)) return RestoreOutcome::Failed;
    bool wrote = !existed;
    bool failed = false;
    const auto& names = zip.Names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (name.size() <= item.entry.size() || name.compare(0, item.entry.size(), item.entry) != 0) continue;
        std::string target = item.path + "\\" + name.substr(item.entry.size());
        platform::ReplaceAll(target, "/", "\\");
        if (target.back() == '\\') {
            target.pop_back();
            if (FolderExists(target)) continue;
            const bool made = CreateFolderPath(target) && FolderExists(target);
            wrote = wrote || made;
            failed = failed || !made;
        } else if (!PathExists(target)) {
            const bool extracted = MakeParentFolder(target) && zip.Extract(i, target);
            wrote = wrote || extracted;
            failed = failed || !extracted;
        }
    }
    return failed ? RestoreOutcome::Failed : wrote ? RestoreOutcome::Restored : RestoreOutcome::Skipped;
}

// True when the key exists and holds every value in `valueNames`.
bool RegistryKeyPresent(const std::string& fullKey, const std::vector<std::string>& valueNames = {}) {
    const std::size_t slash = platform::FindChar(fullKey, '\\');
    const HKEY root = platform::RootKeyFromName(slash == platform::npos ? fullKey : fullKey.substr(0, slash));
    if (root == nullptr) return false;
    platform::UniqueRegKey key;
    const std::string path = slash == platform::npos ? std::string() : fullKey.substr(slash + 1);
    if (::RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) return false;
    for (const std::string& name : valueNames) {
        if (::RegQueryValueExA(key.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            return false;
        }
    }
    return true;
}

// Imports an export with the registry editor, hidden and waited for (ended
// when it takes too long); restored when its first key and the values it
// sets there are there afterwards.
RestoreOutcome ImportExport(CZipArchiveReader& zip, const CBackupItem& item) {
    // A found key still there is not merged over: like a file, it is skipped.
    // A value's export always goes in, since its key normally outlives the value.
    if (item.category == CatRegKey && RegistryKeyPresent(item.path)) return RestoreOutcome::Skipped;
    const std::size_t index = zip.Find(item.entry);
    char folder[MAX_PATH + 1];
    char file[MAX_PATH + 1];
    const DWORD length = ::GetTempPathA(sizeof(folder), folder);
    if (index == CZipArchiveReader::npos || length == 0 || length >= sizeof(folder) ||
        ::GetTempFileNameA(folder, "vor", 0, file) == 0) {
        return RestoreOutcome::Failed;
    }
    ::DeleteFileA(file);  // made empty by the name reservation; the entry goes in new
    bool imported = false;
    if (zip.Extract(index, file)) {
        imported = RunAndWait("regedit.exe", platform::Format("/s \"%s\"", file), kExportTimeoutMs) &&
                   RegistryKeyPresent(item.path, item.valueNames);
    }
    ::DeleteFileA(file);
    return imported ? RestoreOutcome::Restored : RestoreOutcome::Failed;
}

// The record word of the item's category; exports of keys and of values' keys alike log "REGKEY".
const char* LogType(ScanCategory category) {
    const RowCategory* row = FindRowCategory(category);
    return row != nullptr ? row->record : "FILE";
}

const char* LogAction(RestoreOutcome outcome) {
    switch (outcome) {
        case RestoreOutcome::Restored: return "RESTORED";
        case RestoreOutcome::Skipped: return "RESTORE SKIPPED";
        case RestoreOutcome::Failed: return "RESTORE FAILED";
    }
    return "RESTORE FAILED";
}

std::string FinalMessage(int restored, int skipped, int failed) {
    if (skipped == 0 && failed == 0) return "All items of the backup have been restored to their original places.";
    return platform::Format(
        "%d of %d items of the backup have been restored.\n%d skipped because they already exist.\n%d could not "
        "be restored.",
        restored, restored + skipped + failed, skipped, failed);
}

// The question shown before anything is restored.
std::string RestoreQuestion(int files, int folders, int cookies, int exports) {
    return platform::Format("Restore %d files, %d folders, %d cookies and %d registry exports to their original places?",
                            files, folders, cookies, exports);
}

// Puts one checked item back.
RestoreOutcome RestoreItem(CZipArchiveReader& zip, const CBackupItem& item) {
    switch (item.category) {
        case CatFolder: return RestoreFolder(zip, item);
        case CatRegKey:
        case CatRegValue: return ImportExport(zip, item);
        case CatFile:
        case CatCookie: return RestoreFile(zip, item);
        case CatProcess:
        case CatDriveScan:
        case CatFolderScan: break;  // never in an archive
    }
    return RestoreOutcome::Failed;
}

}  // namespace

void RestoreFromBackup(HWND owner, const CSettingsStore& settings) {
    framework::FileDialogRequest request;
    request.owner = owner;
    request.filter = kArchiveFilter;
    request.flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    std::string archive;
    if (!framework::Prompt().OpenFile(request, archive)) return;

    CZipArchiveReader zip;
    CBackupContents contents;
    std::string problem = "It is not a .zip archive, or the archive is damaged.";
    if (!zip.Open(archive) || !ReadBackupContents(zip, contents, problem)) {
        Show(owner, "Nothing was restored from\n" + archive + "\n\n" + problem, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const std::string question = RestoreQuestion(contents.files, contents.folders, contents.cookies, contents.exports);
    if (Show(owner, question, MB_YESNO | MB_ICONQUESTION) != IDYES) return;

    int restored = 0, skipped = 0, failed = 0;
    for (const CBackupItem& item : contents.items) {
        const RestoreOutcome outcome = RestoreItem(zip, item);
        restored += outcome == RestoreOutcome::Restored ? 1 : 0;
        skipped += outcome == RestoreOutcome::Skipped ? 1 : 0;
        failed += outcome == RestoreOutcome::Failed ? 1 : 0;
        AppendActionLog(settings, ActionLogRecord(LogType(item.category), LogAction(outcome), item.path));
    }
    Show(owner, FinalMessage(restored, skipped, failed), MB_OK | MB_ICONEXCLAMATION);
}
