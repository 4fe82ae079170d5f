#include "results/Backup.h"

#include <windows.h>

#include "platform/Text.h"
#include "resource.h"
#include "results/ActionLog.h"
#include "results/FolderTools.h"
#include "results/ProcessTools.h"
#include "results/RegistryRemoval.h"
#include "results/Removal.h"
#include "results/ZipArchiveWriter.h"

namespace {

std::string TempFolder() {
    char buffer[MAX_PATH + 1];
    const DWORD length = ::GetTempPathA(sizeof(buffer), buffer);
    return length != 0 && length < sizeof(buffer) ? std::string(buffer, length) : std::string();
}

// The short form of `path` when it exists (so regedit's quoting can't trip
// over it), else `path` unchanged.
std::string ShortFormIfExists(const std::string& path) {
    char buffer[MAX_PATH + 1];
    const DWORD length = ::GetShortPathNameA(path.c_str(), buffer, sizeof(buffer));
    return length != 0 && length < sizeof(buffer) ? std::string(buffer, length) : path;
}

std::string BareName(const std::string& path) {
    const std::size_t slash = platform::FindLastChar(path, '\\');
    return slash == platform::npos ? path : path.substr(slash + 1);
}

std::string ManifestRecord(const char* type, const CRowSnapshot& row) {
    return platform::Format("[TYPE:%s]\r\n[NAME:%s]\r\n[PATH:%s]\r\n", type, row.name.c_str(), row.value.c_str());
}

// Exports `key` into `target` with the registry editor and waits for it; true
// when the editor ended in time and left the file.
bool ExportRegistryKey(const std::string& target, const std::string& key) {
    ::DeleteFileA(target.c_str());
    const std::string parameters = platform::Format("/e \"%s\" \"%s\"", ShortFormIfExists(target).c_str(), key.c_str());
    return RunAndWait("regedit.exe", parameters, kExportTimeoutMs) && PathExists(target);
}

// Saves one checked row into the work folder; true when its item was saved.
bool SaveRow(const CRowSnapshot& row, const std::string& work) {
    const std::string& category = row.category;
    if (platform::EqualsNoCase(category, "RegKey")) {
        return ExportRegistryKey(platform::Format("%s\\rkBackup%d.reg", work.c_str(), row.row + 1), row.value);
    }
    if (platform::EqualsNoCase(category, "RegValue")) {
        std::string root, keyPath, name;
        SplitRegistryPath(row.value, root, keyPath, name);
        return ExportRegistryKey(platform::Format("%s\\rvBackup%d.reg", work.c_str(), row.row + 1),
                                 root + "\\" + keyPath);
    }
    const char* type = platform::EqualsNoCase(category, "File")     ? "FILE"
                       : platform::EqualsNoCase(category, "Folder") ? "DIRECTORY"
                       : platform::EqualsNoCase(category, "Cookie") ? "COOKIE"
                                                                    : nullptr;
    if (type == nullptr) return true;  // nothing to save for other categories
    const std::string target = work + "\\" + BareName(row.value);
    const bool copied = platform::EqualsNoCase(category, "Folder")
                            ? FolderExists(row.value) && CopyFolderTree(row.value, target)
                            : ::CopyFileA(row.value.c_str(), target.c_str(), FALSE) != FALSE;
    if (copied) AppendBackupManifest(ManifestRecord(type, row));
    return copied;
}

}  // namespace

std::string BackupWorkFolder() { return TempFolder() + "vorbackup"; }

void AppendBackupManifest(const std::string& record) {
    AppendRecordToFile(BackupWorkFolder() + "\\Config.ini", record);
}

void BackupCheckedItems(IResultsHost& host) {
    if (!host.InResultsMode()) return;
    if (host.RowCount() == 0) {
        host.ShowMessage(LoadProgramString(IDS_NO_ITEMS));
        return;
    }
    std::vector<CRowSnapshot> rows = host.CollectRows();
    const std::string work = BackupWorkFolder();
    if (FolderExists(work)) {
        DeleteFolderContents(work);
    } else {
        CreateFolderPath(work);
    }

    std::string chosen;
    if (!host.AskArchivePath(chosen)) return;

    bool allSaved = true;
    for (CRowSnapshot& row : rows) {
        if (row.checked != 1) continue;
        const bool saved = SaveRow(row, work);
        allSaved = allSaved && saved;
        row.status = saved ? "Backup" : "Operation Failed";
        host.UpdateRowStatus(row);
    }

    // The name the user chose always gets ".zip" appended.
    const std::string archive = chosen + ".zip";
    CZipArchiveWriter writer;
    if (!writer.Open(archive)) {
        host.ShowMessage(LoadProgramString(IDS_BACKUP_FAILED));
        return;
    }
    writer.AddFolderToArchive(work);
    const bool closed = writer.Close();
    if (!closed || !allSaved) {
        host.ShowMessage(LoadProgramString(IDS_BACKUP_FAILED));
        return;
    }
    std::string done = LoadProgramString(IDS_BACKUP_DONE);
    const std::size_t slot = platform::FindText(done, "%s");
    if (slot != platform::npos) done.replace(slot, 2, archive);
    host.ShowMessage(done);
}
