#include "backup/Restore.h"

#include <map>
#include <string>
#include <vector>

#include "backup/Backup.h"
#include "backup/BackupContents.h"
#include "backup/BackupOrigin.h"
#include "backup/PlacedFile.h"
#include "backup/RegExportReader.h"
#include "backup/RegistryRestore.h"
#include "backup/RestorePlaces.h"
#include "backup/ZipArchiveReader.h"
#include "framework/BackgroundWork.h"
#include "framework/Product.h"
#include "framework/Prompt.h"
#include "platform/FolderTools.h"
#include "platform/Hmac.h"
#include "platform/Text.h"
#include "removal/ActionLog.h"
#include "settings/SettingsStore.h"

namespace {

// What became of one item.
enum class RestoreOutcome { Restored, Skipped, Failed };

constexpr UINT kMessageFlags = MB_SETFOREGROUND | MB_TOPMOST;
constexpr std::size_t kRefusalsShown = 5;

const char kNotAZip[] = "It is not a .zip archive, or the archive is damaged.";
const char kNotOurs[] =
    "It was not made by this program on this Windows account (or it was changed since), so nothing in it is "
    "trusted. Only backups that Vorlund v3.2 made on this account are restored.";

int Show(HWND owner, const std::string& text, UINT flags) {
    return framework::Prompt().MessageBox(owner, text, kProductName, flags | kMessageFlags);
}

// Creates the folder that will hold `path`; true when it is there.
bool MakeParentFolder(const std::string& path) {
    const std::string parent = platform::ParentPath(path);
    return !parent.empty() && (FolderExists(parent) || (CreateFolderPath(parent) && FolderExists(parent)));
}

bool IsFolderEntry(const std::string& name) { return !name.empty() && name.back() == '/'; }

// The record word of the item's category; keys and values alike log "REGKEY".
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

// The item's place as the log and the user see it.
std::string ShownPlace(const CBackupItem& item) {
    if (item.category != CatRegValue) return item.path;
    return item.path + "\\" + item.valueName;
}

std::string FinalMessage(int restored, int skipped, int failed) {
    if (skipped == 0 && failed == 0) return "All items of the backup have been restored to their original places.";
    return platform::Format(
        "%d of %d items of the backup have been restored.\n%d skipped because they already exist.\n%d could not "
        "be restored.",
        restored, restored + skipped + failed, skipped, failed);
}

std::string MegaBytes(uint64_t bytes) { return platform::Format("%llu MB", (bytes + (1u << 20) - 1) >> 20); }

// One record of the archive, as restore will treat it.
struct PlannedItem {
    CBackupItem item;
    std::string refusal;               // why it can't go back; "" when it may
    std::vector<std::size_t> entries;  // the archive entries it is put back from
};

// One restore, checked whole before anything is written. Runs off the window
// thread: it never touches a window.
class CRestoreJob {
public:
    CRestoreJob(std::string archive, const CSettingsStore& settings)
        : archive_(std::move(archive)), settings_(settings) {}

    // Opens and checks the archive and plans every record; false with the
    // reason (for the user) when nothing may be restored from it.
    bool Check() {
        if (!zip_.Open(archive_)) return Fail(kNotAZip);
        if (!CheckOrigin()) return false;
        std::string problem;
        if (!ParseBackupManifest(manifest_, contents_, problem)) return Fail(problem);
        if (contents_.items.empty()) return Fail(std::string("Its list of items (") + kManifestName + ") is empty.");
        for (const CBackupItem& item : contents_.items) plan_.push_back(Plan(item));
        return CheckFreeSpace();
    }

    void RestoreAll() {
        for (const PlannedItem& planned : plan_) {
            const RestoreOutcome outcome = planned.refusal.empty() ? RestoreItem(planned) : RestoreOutcome::Failed;
            restored_ += outcome == RestoreOutcome::Restored ? 1 : 0;
            skipped_ += outcome == RestoreOutcome::Skipped ? 1 : 0;
            failed_ += outcome == RestoreOutcome::Failed ? 1 : 0;
            AppendActionLog(settings_,
                            ActionLogRecord(LogType(planned.item.category), LogAction(outcome), ShownPlace(planned.item)));
        }
    }

    const std::string& Problem() const { return problem_; }

    std::string Question() const {
        std::string question =
            platform::Format("Restore %d files, %d folders, %d cookies and %d registry exports to their original places?",
                             contents_.files, contents_.folders, contents_.cookies, contents_.exports);
        std::vector<const PlannedItem*> refused;
        for (const PlannedItem& planned : plan_) {
            if (!planned.refusal.empty()) refused.push_back(&planned);
        }
        if (refused.empty()) return question;
        question += platform::Format("\n\n%d of them can't go back to their place and will be left out:",
                                     static_cast<int>(refused.size()));
        for (std::size_t i = 0; i < refused.size() && i < kRefusalsShown; ++i) {
            question += "\n" + ShownPlace(refused[i]->item) + ": " + refused[i]->refusal + ".";
        }
        if (refused.size() > kRefusalsShown) question += "\n...";
        return question;
    }

    std::string Outcome() const { return FinalMessage(restored_, skipped_, failed_); }

private:
    bool Fail(const std::string& problem) {
        problem_ = problem;
        return false;
    }

    // The tag is checked before anything else is taken from the archive.
    bool CheckOrigin() {
        const auto& entries = zip_.Entries();
        const std::size_t tag = zip_.Find(kOriginTagName);
        const std::size_t manifest = zip_.Find(kManifestName);
        if (tag == CZipArchiveReader::npos || zip_.Count(kOriginTagName) != 1 || manifest == CZipArchiveReader::npos ||
            zip_.Count(kManifestName) != 1 || !LoadBackupSecret(settings_.registryKey, secret_)) {
            return Fail(kNotOurs);
        }
        std::vector<CTaggedEntry> tagged;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (i != tag) tagged.push_back({entries[i].name, entries[i].size, entries[i].crc, std::string()});
        }
        std::string tagText;
        if (entries[tag].size != OriginTagSize(tagged.size()) ||
            !zip_.Read(tag, static_cast<std::size_t>(entries[tag].size), tagText)) {
            return Fail(kNotOurs);
        }
        if (entries[manifest].size > kMaxManifestBytes) {
            return Fail(platform::Format("Its list of items (%s) is larger than %s.", kManifestName,
                                         MegaBytes(kMaxManifestBytes).c_str()));
        }
        if (!zip_.Read(manifest, kMaxManifestBytes, manifest_)) {
            return Fail(platform::Format("Its entry %s is damaged.", kManifestName));
        }
        if (!CheckOriginTag(secret_, manifest_, tagged, tagText)) return Fail(kNotOurs);
        macs_.assign(entries.size(), std::string());
        for (std::size_t i = 0, listed = 0; i < entries.size(); ++i) {
            if (i != tag) macs_[i] = tagged[listed++].mac;
        }
        return true;
    }

    // Where a folder's entry goes: below the folder, "/" turned into "\".
    static std::string FolderTarget(const CBackupItem& item, const std::string& name) {
        std::string target = item.path + "\\" + name.substr(item.entry.size());
        platform::ReplaceAll(target, "/", "\\");
        while (!target.empty() && target.back() == '\\') target.pop_back();
        return target;
    }

    PlannedItem Plan(const CBackupItem& item) {
        PlannedItem planned{item, std::string(), {}};
        std::string& why = planned.refusal;
        const auto& entries = zip_.Entries();
        switch (item.category) {
            case CatFile:
            case CatCookie: {
                const std::size_t index = zip_.Find(item.entry);
                if (index == CZipArchiveReader::npos || IsFolderEntry(item.entry)) {
                    why = "the archive lacks " + item.entry;
                    break;
                }
                planned.entries.push_back(index);
                IsRestorableFilePlace(item.path, settings_.databasePath, why);
                break;
            }
            case CatFolder: {
                if (!IsRestorableFolderPlace(item.path, why)) break;
                for (std::size_t i = 0; i < entries.size() && why.empty(); ++i) {
                    const std::string& name = entries[i].name;
                    if (name.compare(0, item.entry.size(), item.entry) != 0) continue;
                    planned.entries.push_back(i);
                    if (name.size() == item.entry.size()) continue;  // the folder's own entry
                    const std::string target = FolderTarget(item, name);
                    std::string inner;
                    if (!IsSafeEntryName(name) || !IsRestorablePathText(target, inner) ||
                        !FoldersOnTheWayArePlain(target, IsFolderEntry(name), inner)) {
                        why = "its entry " + name + " can't go back (" + (inner.empty() ? "its name" : inner) + ")";
                    }
                }
                if (why.empty() && planned.entries.empty()) why = "the archive lacks " + item.entry;
                break;
            }
            case CatRegKey:
            case CatRegValue: {
                const std::size_t index = zip_.Find(item.entry);
                if (index == CZipArchiveReader::npos) {
                    why = "the archive lacks " + item.entry;
                    break;
                }
                planned.entries.push_back(index);
                if (!IsRestorableRegistryPlace(item.path, item.category == CatRegKey, why)) break;
                if (entries[index].size > kMaxExportBytes) why = "its registry export is larger than " + MegaBytes(kMaxExportBytes);
                break;
            }
            case CatProcess:
            case CatDriveScan:
            case CatFolderScan: why = "nothing of its kind is restored"; break;  // never read from a manifest
        }
        return planned;
    }

    // The bytes restore will write on each drive must fit its free space.
    bool CheckFreeSpace() {
        std::map<char, uint64_t> needed;
        const auto& entries = zip_.Entries();
        for (const PlannedItem& planned : plan_) {
            const bool isFile = planned.item.category == CatFile || planned.item.category == CatCookie;
            if (!planned.refusal.empty() || (!isFile && planned.item.category != CatFolder)) continue;
            for (std::size_t index : planned.entries) {
                const std::string target = isFile ? planned.item.path : FolderTarget(planned.item, entries[index].name);
                if (IsFolderEntry(entries[index].name) || PathExists(target)) continue;
                needed[static_cast<char>(::toupper(static_cast<unsigned char>(target[0])))] += entries[index].size;
            }
        }
        for (const auto& [drive, bytes] : needed) {
            const char root[] = {drive, ':', '\\', '\0'};
            ULARGE_INTEGER available{};
            if (!::GetDiskFreeSpaceExA(root, &available, nullptr, nullptr) || available.QuadPart < bytes) {
                return Fail(platform::Format("It needs %s on drive %c:, which has only %s free.", MegaBytes(bytes).c_str(),
                                             drive, MegaBytes(available.QuadPart).c_str()));
            }
        }
        return true;
    }

    // Writes entry `index` into a new file at `target`, whole or not at all.
    bool WriteFileEntry(std::size_t index, const std::string& target) {
        std::string why;
        if (!FoldersOnTheWayArePlain(target, false, why) || !MakeParentFolder(target)) return false;
        CPlacedFile file;
        if (!file.Create(target)) return false;
        CEntryMac mac(secret_);
        std::string code;
        const bool read = zip_.Stream(index, [&](const char* data, std::size_t size) {
            return mac.Add(data, size) && file.Write(data, size);
        });
        return read && mac.Finish(code) && platform::SameMac(code, macs_[index]) && file.Commit();
    }

    RestoreOutcome RestoreFile(const PlannedItem& planned) {
        if (PathExists(planned.item.path)) return RestoreOutcome::Skipped;
        return WriteFileEntry(planned.entries.front(), planned.item.path) ? RestoreOutcome::Restored
                                                                          : RestoreOutcome::Failed;
    }

    // Puts back every entry below the folder's prefix that is missing; what is
    // there already stays as it is.
    RestoreOutcome RestoreFolder(const PlannedItem& planned) {
        const CBackupItem& item = planned.item;
        std::string why;
        const bool existed = PathExists(item.path);
        if (!FoldersOnTheWayArePlain(item.path, true, why)) return RestoreOutcome::Failed;
        if (existed && !FolderExists(item.path)) return RestoreOutcome::Failed;  // a file stands in its place
        if (!existed && !(CreateFolderPath(item.path) && FolderExists(item.path))) return RestoreOutcome::Failed;
        bool wrote = !existed;
        bool failed = false;
        const auto& entries = zip_.Entries();
        for (std::size_t index : planned.entries) {
            const std::string& name = entries[index].name;
            if (name.size() == item.entry.size()) continue;  // the folder itself
            const std::string target = FolderTarget(item, name);
            if (IsFolderEntry(name)) {
                if (FolderExists(target)) continue;
                const bool made = FoldersOnTheWayArePlain(target, false, why) && CreateFolderPath(target) &&
                                  FolderExists(target);
                wrote = wrote || made;
                failed = failed || !made;
            } else if (!PathExists(target)) {
                const bool written = WriteFileEntry(index, target);
                wrote = wrote || written;
                failed = failed || !written;
            }
        }
        return failed ? RestoreOutcome::Failed : wrote ? RestoreOutcome::Restored : RestoreOutcome::Skipped;
    }

    RestoreOutcome RestoreRegistry(const PlannedItem& planned) {
        if (RegistryRecordPresent(planned.item)) return RestoreOutcome::Skipped;
        const std::size_t index = planned.entries.front();
        std::string bytes, code, why;
        RegExport contents;
        if (!zip_.Read(index, kMaxExportBytes, bytes) || !EntryMac(secret_, bytes, code) ||
            !platform::SameMac(code, macs_[index]) || !ReadRegExport(bytes, contents, why) ||
            !WriteRegistryRecord(planned.item, contents, why)) {
            return RestoreOutcome::Failed;
        }
        return RegistryRecordPresent(planned.item) ? RestoreOutcome::Restored : RestoreOutcome::Failed;
    }

    RestoreOutcome RestoreItem(const PlannedItem& planned) {
        switch (planned.item.category) {
            case CatFolder: return RestoreFolder(planned);
            case CatRegKey:
            case CatRegValue: return RestoreRegistry(planned);
            case CatFile:
            case CatCookie: return RestoreFile(planned);
            case CatProcess:
            case CatDriveScan:
            case CatFolderScan: break;  // never planned
        }
        return RestoreOutcome::Failed;
    }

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

}  // namespace

void RestoreFromBackup(HWND owner, const CSettingsStore& settings) {
    framework::FileDialogRequest request;
    request.owner = owner;
    request.filter = kArchiveFilter;
    request.flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    std::string archive;
    if (!framework::Prompt().OpenFile(request, archive)) return;

    CRestoreJob job(archive, settings);
    bool checked = false;
    RunWhileResponsive(owner, [&] { checked = job.Check(); });
    if (!checked) {
        Show(owner, "Nothing was restored from\n" + archive + "\n\n" + job.Problem(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (Show(owner, job.Question(), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    RunWhileResponsive(owner, [&] { job.RestoreAll(); });
    Show(owner, job.Outcome(), MB_OK | MB_ICONEXCLAMATION);
}
