#include "backup/Backup.h"

#include <windows.h>

#include "backup/BackupContents.h"
#include "backup/BackupOrigin.h"
#include "backup/RestorePlaces.h"
#include "backup/ZipArchiveWriter.h"
#include "database/ThreatDatabase.h"
#include "framework/ProgramString.h"
#include "framework/WorkFolder.h"
#include "platform/FolderTools.h"
#include "platform/Text.h"
#include "removal/ActionLog.h"
#include "removal/ProcessTools.h"
#include "removal/ProtectedPaths.h"
#include "removal/RegistryRemoval.h"
#include "removal/Removal.h"
#include "resource.h"
#include "settings/SettingsStore.h"

namespace {

// The short form of `path` when it exists (so regedit's quoting can't trip
// over it), else `path` unchanged.
std::string ShortFormIfExists(const std::string& path) {
    char buffer[MAX_PATH + 1];
    const DWORD length = ::GetShortPathNameA(path.c_str(), buffer, sizeof(buffer));
    return length != 0 && length < sizeof(buffer) ? std::string(buffer, length) : path;
}

// The folder holding `path` ("C:\" for a file at a drive's root); "" when none.
std::string ParentFolder(const std::string& path) {
    const std::string parent = platform::ParentPath(path);
    return parent.size() == 2 && parent[1] == ':' ? parent + "\\" : parent;
}

// Exports `key` into `target` with the registry editor and waits for it (an
// editor still running after the time allowed is ended); true when it ended
// in time and left the file. A partial file is not left for the archive.
bool ExportRegistryKey(const std::string& target, const std::string& key) {
    ::DeleteFileA(target.c_str());
    const std::string parameters = platform::Format("/e \"%s\" \"%s\"", ShortFormIfExists(target).c_str(), key.c_str());
    if (RunAndWait(RegistryEditorPath(), parameters, kExportTimeoutMs) && PathExists(target)) return true;
    ::DeleteFileA(target.c_str());
    return false;
}

// The key a registry row's export covers ("ROOT\\key\\path") and, for a value
// row, the value's name: the root, key and name the scan tested, kept with
// the row. Rows that lack them fall back to their displayed text. False for a
// row that names no key below its root: a whole root is never exported.
bool RegistryRowPlace(const CRowSnapshot& row, bool isKeyRow, std::string& key, std::string& valueName) {
    std::string root = row.regRoot;
    std::string path = row.regKey;
    valueName = row.regValueName;
    if (root.empty()) {
        std::string keyPath, last;
        SplitRegistryPath(row.value, root, keyPath, last);
        path = isKeyRow ? keyPath + "\\" + last : keyPath;
        valueName = isKeyRow ? std::string() : last;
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
// manifest, the origin tag or a registry export. Names that the archive's
// own files use (the manifest, the tag, export names, numbers) always go to
// the sub-folder.
std::string CopyPlace(const std::string& work, const std::string& bare, int n) {
    bool keyExport = false;
    const bool reserved = platform::EqualsNoCase(bare, kManifestName) || platform::EqualsNoCase(bare, kOriginTagName) ||
                          IsRegistryExportName(bare, keyExport) || AllDigits(bare);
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
    // restore could never write back is not worth a copy.
    std::string why;
    if (bare.empty() || bare[0] == '.' || !IsRestorablePathText(row.value, why)) return false;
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
    CBackupItem item;
    item.category = row.category;
    item.name = row.name;
    item.path = row.value;
    item.entry = EntryName(place) + (isFolder ? "/" : "");
    if (copied && AppendBackupManifest(ComposeManifestRecord(item))) return true;
    if (isFolder) {
        ForceDeleteFolderContents(target);
        ::RemoveDirectoryA(target.c_str());
    } else {
        ::SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileA(target.c_str());
    }
    if (!holder.empty()) ::RemoveDirectoryA(holder.c_str());
    return false;
}

// Exports a registry row's key into the work folder and lists it in the
// manifest; true when both were made.
bool SaveExport(const CRowSnapshot& row, const std::string& work) {
    const bool isKeyRow = row.category == CatRegKey;
    CBackupItem item;
    item.category = row.category;
    item.name = row.name;
    std::string why;
    // A key restore would refuse (a protected one, or under a root it does not
    // know by its full name) is not worth an export.
    if (!RegistryRowPlace(row, isKeyRow, item.path, item.valueName) ||
        !IsRestorableRegistryPlace(item.path, isKeyRow, why)) {
        return false;
    }
    item.entry = platform::Format("%s%d.reg", isKeyRow ? "rkBackup" : "rvBackup", row.row + 1);
    const std::string target = work + "\\" + item.entry;
    if (!ExportRegistryKey(target, item.path)) return false;
    if (AppendBackupManifest(ComposeManifestRecord(item))) return true;
    ::DeleteFileA(target.c_str());
    return false;
}

// True for a checked row whose item a backup saves (a "Process" row has
// nothing to copy: its program is a "File" row of its own when found).
bool HasSomethingToSave(const CRowSnapshot& row) {
    if (row.checked != 1) return false;
    switch (row.category) {
        case CatRegKey:
        case CatRegValue:
        case CatFile:
        case CatFolder:
        case CatCookie: return true;
        case CatProcess:
        case CatDriveScan:
        case CatFolderScan: return false;
    }
    return false;
}

// Saves one checked row into the work folder; true when its item was saved.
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

// Packs the work folder with its origin tag into a temporary file beside
// `archive` and moves it over `archive` once it is complete; true when it did.
bool WriteArchive(const std::string& work, const std::string& archive, const std::string& secret) {
    const std::string folder = ParentFolder(archive);
    char temporary[MAX_PATH];
    if (folder.empty() || ::GetTempFileNameA(folder.c_str(), "vor", 0, temporary) == 0) return false;
    CZipArchiveWriter writer;
    std::string manifest, tag;
    bool complete = writer.Open(temporary, secret) && writer.AddFolderToArchive(work) &&
                    ReadWholeFile(work + "\\" + kManifestName, manifest) &&
                    MakeOriginTag(secret, manifest, writer.Entries(), tag) && writer.AddBytes(kOriginTagName, tag);
    complete = writer.Close() && complete;
    if (complete && ::MoveFileExA(temporary, archive.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    ::DeleteFileA(temporary);
    return false;
}

}  // namespace

std::string BackupWorkFolder() { return ProgramWorkFolder(); }

std::string RegistryEditorPath() {
    char folder[MAX_PATH + 1];
    const UINT length = ::GetWindowsDirectoryA(folder, sizeof(folder));
    if (length == 0 || length >= sizeof(folder)) return std::string();
    return std::string(folder, length) + "\\regedit.exe";
}

bool AppendBackupManifest(const std::string& record) {
    return AppendRecordToFile(BackupWorkFolder() + "\\" + kManifestName, record);
}

void BackupCheckedItems(IResultsHost& host, const CSettingsStore& settings) {
    if (!host.InResultsMode()) return;
    if (host.RowCount() == 0) {
        host.ShowMessage(LoadProgramString(IDS_NO_ITEMS));
        return;
    }
    std::vector<CRowSnapshot> rows = host.CollectRows();
    const std::string work = BackupWorkFolder();
    if (FolderExists(work)) {
        ForceDeleteFolderContents(work);
    } else {
        CreateFolderPath(work);
    }
    // What an earlier backup left and can't be deleted would go into this
    // archive as if it were part of it: no backup then.
    if (!IsEmptyWorkFolder(work)) {
        host.ShowMessage(LoadProgramString(IDS_BACKUP_FAILED));
        return;
    }
    // An archive without a single item would be one restore refuses.
    bool anythingToSave = false;
    for (const CRowSnapshot& row : rows) anythingToSave = anythingToSave || HasSomethingToSave(row);
    if (!anythingToSave) {
        host.ShowMessage(LoadProgramString(IDS_NOTHING_TO_BACKUP));
        return;
    }

    std::string chosen;
    if (!host.AskArchivePath(chosen)) return;
    std::string secret;
    if (!EnsureBackupSecret(settings.registryKey, secret)) {
        host.ShowMessage(LoadProgramString(IDS_BACKUP_FAILED));
        return;
    }

    bool allSaved = true;
    bool anySaved = false;
    for (CRowSnapshot& row : rows) {
        if (row.checked != 1) continue;
        const bool saved = SaveRow(row, work);
        allSaved = allSaved && saved;
        anySaved = anySaved || (saved && HasSomethingToSave(row));
        row.status = saved ? "Backup" : "Operation Failed";
        host.UpdateRowStatus(row);
    }

    // The name the user chose always gets ".zip" appended.
    const std::string archive = chosen + ".zip";
    const bool written = anySaved && WriteArchive(work, archive, secret);
    // The copies are in the archive (or the backup failed): none stays
    // unpacked in the temporary folder.
    ForceDeleteFolderContents(work);
    if (!written || !allSaved) {
        host.ShowMessage(LoadProgramString(IDS_BACKUP_FAILED));
        return;
    }
    std::string done = LoadProgramString(IDS_BACKUP_DONE);
    const std::size_t slot = platform::FindText(done, "%s");
    if (slot != platform::npos) done.replace(slot, 2, archive);
    host.ShowMessage(done);
}
