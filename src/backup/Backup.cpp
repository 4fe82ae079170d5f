#include "backup/Backup.h"

#include <windows.h>

#include "backup/BackupContents.h"
#include "backup/ZipArchiveWriter.h"
#include "framework/ProgramString.h"
#include "platform/FolderTools.h"
#include "platform/Text.h"
#include "removal/ActionLog.h"
#include "removal/ProcessTools.h"
#include "removal/ProtectedPaths.h"
#include "removal/RegistryRemoval.h"
#include "removal/Removal.h"
#include "resource.h"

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

// The manifest's record of a copy; its TYPE is the category's record word.
std::string ManifestRecord(const CRowSnapshot& row, const std::string& entry) {
    const RowCategory* category = FindRowCategory(row.category);
    return platform::Format("[TYPE:%s]\r\n[NAME:%s]\r\n[PATH:%s]\r\n[ARCHIVE:%s]\r\n", category ? category->record : "",
                            row.name.c_str(), row.value.c_str(), entry.c_str());
}

// Exports `key` into `target` with the registry editor and waits for it (an
// editor still running after the time allowed is ended); true when it ended
// in time and left the file. A partial file is not left for the archive.
bool ExportRegistryKey(const std::string& target, const std::string& key) {
    ::DeleteFileA(target.c_str());
    const std::string parameters = platform::Format("/e \"%s\" \"%s\"", ShortFormIfExists(target).c_str(), key.c_str());
    if (RunAndWait("regedit.exe", parameters, kExportTimeoutMs) && PathExists(target)) return true;
    ::DeleteFileA(target.c_str());
    return false;
}

// The key a registry row's export covers ("ROOT\\key\\path"): the root and
// key the scan tested, kept with the row. Rows that lack them fall back to
// their displayed text. False for a row that names no key below its root:
// a whole root is never exported.
bool RegistryExportKey(const CRowSnapshot& row, bool isKeyRow, std::string& key) {
    std::string root = row.regRoot;
    std::string path = row.regKey;
    if (root.empty()) {
        std::string keyPath, last;
        SplitRegistryPath(row.value, root, keyPath, last);
        path = isKeyRow ? keyPath + "\\" + last : keyPath;
    }
    while (!path.empty() && path.front() == '\\') path.erase(0, 1);
    while (!path.empty() && path.back() == '\\') path.pop_back();
    if (root.empty() || path.empty()) return false;
    key = root + "\\" + path;
    return true;
}

bool AllDigits(const std::string& name) {
    for (char c : name) {
        if (c < '0' || c > '9') return false;
    }
    return !name.empty();
}

// Where a copy goes, relative to the work folder: its bare name at the top
// level while that name is free, else a sub-folder named after the row's
// number n (unique per row), so that no copy replaces another copy, the
// manifest or a registry export. Names that the archive's own files use
// (the manifest, export names, numbers) always go to the sub-folder.
std::string CopyPlace(const std::string& work, const std::string& bare, int n) {
    bool keyExport = false;
    const bool reserved =
        platform::EqualsNoCase(bare, kManifestName) || IsRegistryExportName(bare, keyExport) || AllDigits(bare);
    if (!reserved && !PathExists(work + "\\" + bare)) return bare;
    return platform::Format("%d\\%s", n, bare.c_str());
}

// The entry name of a work-folder place: "/" between the levels.
std::string EntryName(std::string place) {
    platform::ReplaceAll(place, "\\", "/");
    return place;
}

// A folder row may be copied unless it names a protected place, is a link,
// or holds (or lies inside) the work folder, which must never be copied into itself.
bool FolderMayBeCopied(const std::string& folder, const std::string& work) {
    return FolderExists(folder) && !IsLinkEntry(::GetFileAttributesA(folder.c_str())) && !IsProtectedFolder(folder) &&
           !IsSameOrInsideFolder(work, folder) && !IsSameOrInsideFolder(folder, work);
}

// Copies a file, cookie or folder row into the work folder and lists it in
// the manifest; true when the copy and its record were made. A copy that
// fails half-way is removed again, so that the archive holds no orphans.
bool SaveCopy(const CRowSnapshot& row, const std::string& work) {
    const bool isFolder = row.category == CatFolder;
    const std::string bare = platform::BareName(row.value);
    // Names beginning with "." are left out of the archive, and a place that
    // is no full path can't be found again: such a copy could never be restored.
    if (bare.empty() || bare[0] == '.' || !IsAbsolutePath(row.value)) return false;
    if (isFolder ? !FolderMayBeCopied(row.value, work) : !PathExists(row.value) || FolderExists(row.value)) {
        return false;
    }
    const std::string place = CopyPlace(work, bare, row.row + 1);
    const std::string target = work + "\\" + place;
    const std::size_t slash = platform::FindChar(place, '\\');
    const std::string holder = slash == platform::npos ? std::string() : work + "\\" + place.substr(0, slash);
    if (!holder.empty() && !CreateFolderPath(holder)) return false;
    const bool copied = isFolder ? CopyFolderTree(row.value, target)
                                 : ::CopyFileA(row.value.c_str(), target.c_str(), TRUE) != FALSE;
    const std::string entry = EntryName(place) + (isFolder ? "/" : "");
    if (copied && AppendBackupManifest(ManifestRecord(row, entry))) return true;
    if (isFolder) {
        DeleteFolder(target);
    } else {
        ::DeleteFileA(target.c_str());
    }
    if (!holder.empty()) ::RemoveDirectoryA(holder.c_str());
    return false;
}

// Saves one checked row into the work folder; true when its item was saved.
// Exports the key of a registry row into the work folder: "rkBackupN.reg"
// for a found key, "rvBackupN.reg" for the key of a found value.
bool SaveExport(const CRowSnapshot& row, const std::string& work) {
    const bool isKeyRow = row.category == CatRegKey;
    std::string key;
    return RegistryExportKey(row, isKeyRow, key) &&
           ExportRegistryKey(
               platform::Format("%s\\%s%d.reg", work.c_str(), isKeyRow ? "rkBackup" : "rvBackup", row.row + 1), key);
}

bool SaveRow(const CRowSnapshot& row, const std::string& work) {
    switch (row.category) {
        case CatRegKey:
        case CatRegValue: return SaveExport(row, work);
        case CatFile:
        case CatFolder:
        case CatCookie: return SaveCopy(row, work);
        case CatProcess:
        case CatDriveScan:
        case CatFolderScan: return true;  // nothing to save
    }
    return true;
}

// True when the folder exists and holds nothing that would be archived.
bool IsEmptyWorkFolder(const std::string& work) {
    return FolderExists(work) && ForEachEntry(work, [](const std::string&, bool) { return false; });
}

}  // namespace

std::string BackupWorkFolder() { return TempFolder() + "vorbackup"; }

bool AppendBackupManifest(const std::string& record) {
    return AppendRecordToFile(BackupWorkFolder() + "\\" + kManifestName, record);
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
    // What an earlier backup left and can't be deleted would go into this
    // archive as if it were part of it: no backup then.
    if (!IsEmptyWorkFolder(work)) {
        host.ShowMessage(LoadProgramString(IDS_BACKUP_FAILED));
        return;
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
    const bool added = writer.AddFolderToArchive(work);
    const bool closed = writer.Close();
    if (!added || !closed || !allSaved) {
        host.ShowMessage(LoadProgramString(IDS_BACKUP_FAILED));
        return;
    }
    std::string done = LoadProgramString(IDS_BACKUP_DONE);
    const std::size_t slot = platform::FindText(done, "%s");
    if (slot != platform::npos) done.replace(slot, 2, archive);
    host.ShowMessage(done);
}
