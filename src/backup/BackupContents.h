#pragma once
// What a backup archive holds, read and checked as a whole before anything is
// put back: the manifest's records (each with the entry that holds its copy)
// and the registry exports. An archive made before entries kept their folders
// (bare names, no ARCHIVE lines) is read too: a record whose bare name is
// unambiguous gets its entry, the others get none and can't be restored.

#include <string>
#include <vector>

#include "results/RowSnapshot.h"

class CZipArchiveReader;

// The manifest inside the archive and the work folder.
inline constexpr char kManifestName[] = "Config.ini";

struct CBackupItem {
    // The row's category the item was saved from: CatFile, CatFolder or
    // CatCookie for a copy, CatRegKey for the export of a found key
    // (rkBackupN.reg), CatRegValue for the export of a found value's key
    // (rvBackupN.reg).
    ScanCategory category = CatFile;
    std::string name;   // the threat's name; "" for registry exports
    // Where the item goes back: the file, folder or cookie path, or for a
    // registry export the first key it holds ("HKEY_CURRENT_USER\Software\X").
    std::string path;
    // The entry holding the copy ("a.txt", "3/helper.dll"), or for a folder
    // the prefix of its entries ("pest/"); "" when the archive can't tell.
    std::string entry;
    std::vector<std::string> valueNames;  // exports: the values the export sets in its first key
};

struct CBackupContents {
    std::vector<CBackupItem> items;
    int files = 0;
    int folders = 0;
    int cookies = 0;
    int exports = 0;
};

// True for the categories whose items a backup keeps as copies, each listed
// in the manifest with its category's record word (see kRowCategories).
bool IsCopiedCategory(ScanCategory category);

// The copied category whose record word is `type` (case counts); false for
// any other word.
bool CopiedCategoryOfRecord(const std::string& type, ScanCategory& category);

// Reads the manifest and exports of an open archive and checks everything the
// restore will use: the manifest's form, that each path is absolute, that no
// entry name is absolute or climbs out with "..", that every named entry is
// there and reads back with a matching checksum. False with `problem` set to
// the reason (for the user) when the archive can't be restored as it is.
bool ReadBackupContents(CZipArchiveReader& zip, CBackupContents& contents, std::string& problem);

// The first key named in a registry export (UTF-16 or ANSI text), without
// brackets, and the names of the values the export sets in that key ("" for
// the default value); false when the text is no registry export.
bool ReadRegistryExport(const std::string& bytes, std::string& key, std::vector<std::string>& valueNames);

// True for the registry exports' names at the archive's top level,
// "rkBackupN.reg" (a found key; `keyExport` set) and "rvBackupN.reg" (the key
// of a found value), in any case.
bool IsRegistryExportName(const std::string& name, bool& keyExport);

// True for "X:\..." and "\\server\share..." paths.
bool IsAbsolutePath(const std::string& path);
