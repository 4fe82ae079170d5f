#pragma once
// The manifest "Config.ini" of a backup archive: one record per saved item,
// naming where the item was found and the archive entry that holds its copy
// or export. Composing and reading are pure text work (no system call), so
// the reader is fuzzed like the other readers of outside input.
//
// A record is a run of "[KEY:text]" lines, each ended by CR LF:
//   [TYPE:FILE|DIRECTORY|COOKIE|REGKEY]   the category's record word (kRowCategories)
//   [NAME:threat name]
//   [PATH:the item's place]   a file or folder path, or "ROOT\key\path"
//   [VALUE:value name]        a found value only (its record word is REGKEY too)
//   [ARCHIVE:entry]           "a.txt", "3/helper.dll", a folder's "pest/", "rkBackup2.reg"
// A text holding a line break (CR or LF) is written with the key starred and
// the bytes below 0x20 and "%" as %XX ("[NAME*:two%0D%0Alines]"), so that the
// reader gets it back whole; every other text is written as it is.

#include <string>
#include <vector>

#include "results/RowSnapshot.h"

// The manifest inside the archive and the work folder.
inline constexpr char kManifestName[] = "Config.ini";

struct CBackupItem {
    // The row's category the item was saved from: CatFile, CatFolder or
    // CatCookie for a copy, CatRegKey for the export of a found key
    // (rkBackupN.reg), CatRegValue for a found value, from the export of its
    // key (rvBackupN.reg).
    ScanCategory category = CatFile;
    std::string name;       // the threat's name
    std::string path;       // the file, folder or cookie path, or the key "HKEY_CURRENT_USER\Software\X"
    std::string valueName;  // CatRegValue only ("" for the default value)
    // The entry holding the copy ("a.txt", "3/helper.dll"), for a folder the
    // prefix of its entries ("pest/"), for a registry record its export.
    std::string entry;
};

struct CBackupContents {
    std::vector<CBackupItem> items;
    int files = 0;
    int folders = 0;
    int cookies = 0;
    int exports = 0;  // registry keys and values
};

// The record of `item` as the manifest holds it.
std::string ComposeManifestRecord(const CBackupItem& item);

// Reads the manifest's records. False with `problem` set to the reason (for
// the user) when its form is wrong: an unknown line or type, a field twice, a
// record without place or entry, a value record without its value's name, an
// entry name that is a full path or climbs out with "..", or a registry
// record whose entry is no export of its kind.
bool ParseBackupManifest(const std::string& text, CBackupContents& contents, std::string& problem);

// True for the registry exports' names at the archive's top level,
// "rkBackupN.reg" (a found key; `keyExport` set) and "rvBackupN.reg" (the key
// of a found value), in any case.
bool IsRegistryExportName(const std::string& name, bool& keyExport);

// True when an entry name stays inside the folder it is put back into: not
// empty, no drive, no leading slash, no ".." part.
bool IsSafeEntryName(const std::string& name);
