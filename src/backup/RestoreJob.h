#pragma once
// One restore of one archive, checked whole before anything is written: the
// origin tag first (BackupOrigin.h), then the manifest, then every record's
// place (RestorePlaces.h) and the free space of the drives it writes to.
// Only then may the caller ask the user and restore. It never touches a
// window, so both steps may run off the window thread (one at a time).

#include <cstddef>
#include <string>
#include <vector>

#include "backup/BackupContents.h"
#include "backup/ZipArchiveReader.h"

class CSettingsStore;

// The largest manifest and registry export restore reads.
inline constexpr std::size_t kMaxManifestBytes = 16u << 20;
inline constexpr std::size_t kMaxExportBytes = 16u << 20;

class CRestoreJob {
public:
    // What became of one item.
    enum class Outcome { Restored, Skipped, Failed };

    // `settings` (the log's settings and the key of the account's backup
    // secret) must outlive the job.
    CRestoreJob(std::string archive, const CSettingsStore& settings);
    CRestoreJob(const CRestoreJob&) = delete;
    CRestoreJob& operator=(const CRestoreJob&) = delete;

    // Opens and checks the archive and plans every record; false with the
    // reason (Problem, for the user) when nothing may be restored from it.
    bool Check();
    const std::string& Problem() const { return problem_; }
    // The question before restoring: what the archive holds, and the records
    // that can't go back with the reason for each.
    std::string Question() const;

    // Puts back every planned record a place was allowed for, logging each
    // outcome when the settings keep a log; refused records fail.
    void RestoreAll();
    // What RestoreAll did, for the user.
    std::string Summary() const;

private:
    // One record of the archive, as restore treats it.
    struct PlannedItem {
        CBackupItem item;
        std::string refusal;               // why it can't go back; "" when it may
        std::vector<std::size_t> entries;  // the archive entries it is put back from
    };

    bool Fail(const std::string& problem);
    // The tag is checked before anything else is taken from the archive.
    bool CheckOrigin();
    PlannedItem Plan(const CBackupItem& item);
    // The bytes to write on each drive must fit its free space.
    bool CheckFreeSpace();
    // Where a folder's entry goes: below the folder, "/" turned into "\".
    static std::string FolderTarget(const CBackupItem& item, const std::string& name);

    // Writes entry `index` into a new file at `target`, whole or not at all.
    bool WriteFileEntry(std::size_t index, const std::string& target);
    Outcome RestoreItem(const PlannedItem& planned);
    Outcome RestoreFile(const PlannedItem& planned);
    // Puts back every entry below the folder's prefix that is missing; what
    // is there already stays as it is.
    Outcome RestoreFolder(const PlannedItem& planned);
    Outcome RestoreRegistry(const PlannedItem& planned);

    const std::string archive_;
    const CSettingsStore& settings_;
    CZipArchiveReader zip_;
    std::string secret_;
    std::string manifest_;
    std::vector<std::string> macs_;  // by entry index; "" for the tag's own entry
    CBackupContents contents_;
    std::vector<PlannedItem> plan_;
    std::string problem_;
    int restored_ = 0, skipped_ = 0, failed_ = 0;
};
