#include "backup/RestoreJob.h"

#include <windows.h>

#include <cstdint>
#include <map>

#include "backup/BackupOrigin.h"
#include "backup/PlacedFile.h"
#include "backup/RegExportReader.h"
#include "backup/RegistryRestore.h"
#include "backup/RestorePlaces.h"
#include "platform/FolderTools.h"
#include "platform/Hmac.h"
#include "platform/Text.h"
#include "removal/ActionLog.h"
#include "settings/SettingsStore.h"

namespace {

constexpr std::size_t kRefusalsShown = 5;

const char kNotAZip[] = "It is not a .zip archive, or the archive is damaged.";
const char kNotOurs[] =
    "It was not made by this program on this Windows account (or it was changed since), so nothing in it is "
    "trusted. Only backups that Vorlund v3.2 made on this account are restored.";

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

const char* LogAction(CRestoreJob::Outcome outcome) {
    switch (outcome) {
        case CRestoreJob::Outcome::Restored: return "RESTORED";
        case CRestoreJob::Outcome::Skipped: return "RESTORE SKIPPED";
        case CRestoreJob::Outcome::Failed: return "RESTORE FAILED";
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

}  // namespace

CRestoreJob::CRestoreJob(std::string archive, const CSettingsStore& settings)
    : archive_(std::move(archive)), settings_(settings) {}

bool CRestoreJob::Check() {
    if (!zip_.Open(archive_)) return Fail(kNotAZip);
    if (!CheckOrigin()) return false;
    std::string problem;
    if (!ParseBackupManifest(manifest_, contents_, problem)) return Fail(problem);
    if (contents_.items.empty()) return Fail(std::string("Its list of items (") + kManifestName + ") is empty.");
    for (const CBackupItem& item : contents_.items) plan_.push_back(Plan(item));
    return CheckFreeSpace();
}

void CRestoreJob::RestoreAll() {
    for (const PlannedItem& planned : plan_) {
        const Outcome outcome = planned.refusal.empty() ? RestoreItem(planned) : Outcome::Failed;
        restored_ += outcome == Outcome::Restored ? 1 : 0;
        skipped_ += outcome == Outcome::Skipped ? 1 : 0;
        failed_ += outcome == Outcome::Failed ? 1 : 0;
        AppendActionLog(settings_,
                        ActionLogRecord(LogType(planned.item.category), LogAction(outcome), ShownPlace(planned.item)));
    }
}

std::string CRestoreJob::Summary() const { return FinalMessage(restored_, skipped_, failed_); }

std::string CRestoreJob::Question() const {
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

bool CRestoreJob::Fail(const std::string& problem) {
    problem_ = problem;
    return false;
}

bool CRestoreJob::CheckOrigin() {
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

std::string CRestoreJob::FolderTarget(const CBackupItem& item, const std::string& name) {
    std::string target = item.path + "\\" + name.substr(item.entry.size());
    platform::ReplaceAll(target, "/", "\\");
    while (!target.empty() && target.back() == '\\') target.pop_back();
    return target;
}

CRestoreJob::PlannedItem CRestoreJob::Plan(const CBackupItem& item) {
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
            if (entries[index].size > kMaxExportBytes) {
                why = "its registry export is larger than " + MegaBytes(kMaxExportBytes);
            }
            break;
        }
        case CatProcess:
        case CatDriveScan:
        case CatFolderScan: why = "nothing of its kind is restored"; break;  // never read from a manifest
    }
    return planned;
}

bool CRestoreJob::CheckFreeSpace() {
    std::map<char, uint64_t> needed;
    const auto& entries = zip_.Entries();
    for (const PlannedItem& planned : plan_) {
        const bool isFile = planned.item.category == CatFile || planned.item.category == CatCookie;
        if (!planned.refusal.empty() || (!isFile && planned.item.category != CatFolder)) continue;
        for (std::size_t index : planned.entries) {
            const std::string target = isFile ? planned.item.path : FolderTarget(planned.item, entries[index].name);
            if (IsFolderEntry(entries[index].name) || PathExists(target)) continue;
            uint64_t& total = needed[static_cast<char>(::toupper(static_cast<unsigned char>(target[0])))];
            total = total > UINT64_MAX - entries[index].size ? UINT64_MAX : total + entries[index].size;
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

bool CRestoreJob::WriteFileEntry(std::size_t index, const std::string& target) {
    std::string why;
    if (!FoldersOnTheWayArePlain(target, false, why) || !MakeParentFolder(target)) return false;
    CPlacedFile file;
    if (!file.Create(target)) return false;
    CEntryMac mac(secret_);
    std::string code;
    const bool read = zip_.Stream(
        index, [&](const char* data, std::size_t size) { return mac.Add(data, size) && file.Write(data, size); });
    return read && mac.Finish(code) && platform::SameMac(code, macs_[index]) && file.Commit();
}

CRestoreJob::Outcome CRestoreJob::RestoreFile(const PlannedItem& planned) {
    if (PathExists(planned.item.path)) return Outcome::Skipped;
    return WriteFileEntry(planned.entries.front(), planned.item.path) ? Outcome::Restored : Outcome::Failed;
}

CRestoreJob::Outcome CRestoreJob::RestoreFolder(const PlannedItem& planned) {
    const CBackupItem& item = planned.item;
    std::string why;
    const bool existed = PathExists(item.path);
    if (!FoldersOnTheWayArePlain(item.path, true, why)) return Outcome::Failed;
    if (existed && !FolderExists(item.path)) return Outcome::Failed;  // a file stands in its place
    if (!existed && !(CreateFolderPath(item.path) && FolderExists(item.path))) return Outcome::Failed;
    bool wrote = !existed;
    bool failed = false;
    const auto& entries = zip_.Entries();
    for (std::size_t index : planned.entries) {
        const std::string& name = entries[index].name;
        if (name.size() == item.entry.size()) continue;  // the folder itself
        const std::string target = FolderTarget(item, name);
        if (IsFolderEntry(name)) {
            if (FolderExists(target)) continue;
            const bool made =
                FoldersOnTheWayArePlain(target, false, why) && CreateFolderPath(target) && FolderExists(target);
            wrote = wrote || made;
            failed = failed || !made;
        } else if (!PathExists(target)) {
            const bool written = WriteFileEntry(index, target);
            wrote = wrote || written;
            failed = failed || !written;
        }
    }
    return failed ? Outcome::Failed : wrote ? Outcome::Restored : Outcome::Skipped;
}

CRestoreJob::Outcome CRestoreJob::RestoreRegistry(const PlannedItem& planned) {
    if (RegistryRecordPresent(planned.item)) return Outcome::Skipped;
    const std::size_t index = planned.entries.front();
    std::string bytes, code, why;
    RegExport contents;
    if (!zip_.Read(index, kMaxExportBytes, bytes) || !EntryMac(secret_, bytes, code) ||
        !platform::SameMac(code, macs_[index]) || !ReadRegExport(bytes, contents, why) ||
        !WriteRegistryRecord(planned.item, contents, why)) {
        return Outcome::Failed;
    }
    return RegistryRecordPresent(planned.item) ? Outcome::Restored : Outcome::Failed;
}

CRestoreJob::Outcome CRestoreJob::RestoreItem(const PlannedItem& planned) {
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
    return Outcome::Failed;
}
