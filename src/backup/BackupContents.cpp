#include "backup/BackupContents.h"

#include <windows.h>

#include "backup/ZipArchiveReader.h"
#include "platform/Text.h"

namespace {

struct ManifestRecord {
    std::string type, name, path, archive;
    bool hasType = false, hasName = false, hasPath = false, hasArchive = false;
    ScanCategory category = CatFile;  // what `type` names, once the manifest has been checked
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Entry names must stay inside the folder they are put back into.
bool IsSafeEntryName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\' || platform::FindChar(name, ':') != platform::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && name[end] != '/' && name[end] != '\\') end = platform::NextCharPos(name, end);
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// Calls visit(line, number) for each line of `text`, without its line end
// (LF or CR LF), numbered from 1; stops when visit returns false. False when it did.
template <class Visit>
bool ForEachLine(const std::string& text, Visit visit) {
    std::size_t start = 0;
    for (int number = 1; start < text.size(); ++number) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!visit(line, number)) return false;
    }
    return true;
}

// Splits the manifest into records; false with the reason when its form is wrong.
bool ParseManifest(const std::string& text, std::vector<ManifestRecord>& records, std::string& problem) {
    const bool formed = ForEachLine(text, [&](const std::string& line, int lineNumber) {
        if (line.empty()) return true;
        const std::size_t colon = line.find(':');
        bool* seen = nullptr;
        std::string* field = nullptr;
        if (line.front() == '[' && line.back() == ']' && colon != std::string::npos) {
            const std::string key = line.substr(1, colon - 1);
            if (key == "TYPE") records.emplace_back();
            if (!records.empty()) {
                ManifestRecord& record = records.back();
                if (key == "TYPE") seen = &record.hasType, field = &record.type;
                if (key == "NAME") seen = &record.hasName, field = &record.name;
                if (key == "PATH") seen = &record.hasPath, field = &record.path;
                if (key == "ARCHIVE") seen = &record.hasArchive, field = &record.archive;
            }
        }
        if (seen == nullptr || *seen) {
            problem = platform::Format("Its list of items (%s) is damaged at line %d.", kManifestName, lineNumber);
            return false;
        }
        *seen = true;
        *field = line.substr(colon + 1, line.size() - colon - 2);
        return true;
    });
    if (!formed) return false;
    for (ManifestRecord& record : records) {
        if (!record.hasPath || !CopiedCategoryOfRecord(record.type, record.category)) {
            problem = platform::Format("Its list of items (%s) is damaged.", kManifestName);
            return false;
        }
    }
    return true;
}

class CContentsReader {
public:
    CContentsReader(CZipArchiveReader& zip, CBackupContents& contents, std::string& problem)
        : zip_(zip), contents_(contents), problem_(problem) {}

    bool Read() {
        for (const std::string& name : zip_.Names()) {
            if (!IsSafeEntryName(name)) return Fail("An entry's name is a full path or leaves its folder: " + name);
        }
        std::vector<ManifestRecord> records;
        const std::size_t manifest = zip_.Find(kManifestName);
        if (manifest != CZipArchiveReader::npos) {
            std::string text;
            if (!zip_.Read(manifest, text)) return Fail(platform::Format("Its entry %s is damaged.", kManifestName));
            if (!ParseManifest(text, records, problem_)) return false;
        }
        if (!AddRecords(records, manifest) || !AddExports()) return false;
        if (contents_.items.empty()) {
            return Fail(platform::Format("It holds no backup: no list of items (%s) and no registry export.",
                                         kManifestName));
        }
        return true;
    }

private:
    bool Fail(const std::string& reason) {
        problem_ = reason;
        return false;
    }

    bool AddRecords(const std::vector<ManifestRecord>& records, std::size_t manifest) {
        std::size_t withArchive = 0;
        for (const ManifestRecord& record : records) withArchive += record.hasArchive ? 1 : 0;
        const bool oldLayout = withArchive == 0;
        if (!oldLayout && withArchive != records.size()) {
            return Fail(platform::Format("Its list of items (%s) is damaged: some items name no entry.",
                                         kManifestName));
        }
        for (const ManifestRecord& record : records) {
            CBackupItem item;
            item.category = record.category;
            item.name = record.name;
            item.path = record.path;
            if (!IsAbsolutePath(item.path)) return Fail("An item's place is not a full path: " + item.path);
            if (oldLayout) {
                item.entry = OldLayoutEntry(item, records, manifest);
            } else {
                item.entry = record.archive;
                if (!CheckEntry(item)) return false;
            }
            Count(item.category);
            contents_.items.push_back(item);
        }
        return true;
    }

    // Old archives stored every file under its bare name; a folder's layout
    // is lost, and a name can be trusted only when one entry and one record carry it.
    std::string OldLayoutEntry(const CBackupItem& item, const std::vector<ManifestRecord>& records,
                               std::size_t manifest) {
        if (item.category == CatFolder) return std::string();
        const std::string bare = platform::BareName(item.path);
        int sameRecords = 0;
        for (const ManifestRecord& other : records) {
            if (other.category != CatFolder && platform::EqualsNoCase(platform::BareName(other.path), bare)) ++sameRecords;
        }
        std::size_t found = CZipArchiveReader::npos;
        int sameEntries = 0;
        const auto& names = zip_.Names();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i == manifest || !platform::EqualsNoCase(names[i], bare)) continue;
            found = i;
            ++sameEntries;
        }
        if (sameRecords != 1 || sameEntries != 1 || !zip_.Check(found)) return std::string();
        return names[found];
    }

    // A new-layout entry must be there and read back whole.
    bool CheckEntry(CBackupItem& item) {
        const std::string& entry = item.entry;
        if (entry.empty() || !IsSafeEntryName(entry)) {
            return Fail("An entry's name is a full path or leaves its folder: " + entry);
        }
        if (item.category != CatFolder) {
            const std::size_t index = zip_.Find(entry);
            if (index == CZipArchiveReader::npos || entry.back() == '/') {
                return Fail("The archive lacks " + entry + ", which its list of items names.");
            }
            if (!zip_.Check(index)) return Fail("Its entry " + entry + " is damaged.");
            return true;
        }
        if (entry.back() != '/') item.entry += '/';
        bool present = false;
        const auto& names = zip_.Names();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i].compare(0, item.entry.size(), item.entry) != 0) continue;
            present = true;
            if (!zip_.Check(i)) return Fail("Its entry " + names[i] + " is damaged.");
        }
        return present || Fail("The archive lacks " + item.entry + ", which its list of items names.");
    }

    bool AddExports() {
        const auto& names = zip_.Names();
        for (std::size_t i = 0; i < names.size(); ++i) {
            CBackupItem item;
            bool keyExport = false;
            if (!IsRegistryExportName(names[i], keyExport)) continue;
            item.category = keyExport ? CatRegKey : CatRegValue;
            std::string bytes;
            if (!zip_.Read(i, bytes) || !ReadRegistryExport(bytes, item.path, item.valueNames)) {
                return Fail("The registry export " + names[i] + " is damaged.");
            }
            item.entry = names[i];
            Count(item.category);
            contents_.items.push_back(item);
        }
        return true;
    }

    void Count(ScanCategory category) {
        switch (category) {
            case CatFile: ++contents_.files; break;
            case CatFolder: ++contents_.folders; break;
            case CatCookie: ++contents_.cookies; break;
            case CatRegKey:
            case CatRegValue: ++contents_.exports; break;
            case CatProcess:
            case CatDriveScan:
            case CatFolderScan: break;  // never in an archive
        }
    }

    CZipArchiveReader& zip_;
    CBackupContents& contents_;
    std::string& problem_;
};

// The export's text in the ANSI code page (the registry editor writes UTF-16).
std::string ExportText(const std::string& bytes) {
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xFE) {
        return bytes;
    }
    const std::wstring wide(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    const int size = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr,
                              nullptr);
    }
    return text;
}

}  // namespace

bool IsCopiedCategory(ScanCategory category) {
    switch (category) {
        case CatFile:
        case CatFolder:
        case CatCookie: return true;
        case CatRegKey:
        case CatRegValue:  // exported, not copied
        case CatProcess:
        case CatDriveScan:
        case CatFolderScan: return false;
    }
    return false;
}

bool CopiedCategoryOfRecord(const std::string& type, ScanCategory& category) {
    for (const RowCategory& row : kRowCategories) {
        if (IsCopiedCategory(row.category) && type == row.record) {
            category = row.category;
            return true;
        }
    }
    return false;
}

bool IsRegistryExportName(const std::string& name, bool& keyExport) {
    const std::string lower = platform::ToLower(name);
    if (lower.size() < 13 || lower.compare(0, 1, "r") != 0 || lower.compare(2, 6, "backup") != 0) return false;
    if (lower[1] != 'k' && lower[1] != 'v') return false;
    if (lower.compare(lower.size() - 4, 4, ".reg") != 0) return false;
    const std::string digits = lower.substr(8, lower.size() - 12);
    if (digits.empty()) return false;
    for (char c : digits) {
        if (!IsDigit(c)) return false;
    }
    keyExport = lower[1] == 'k';
    return true;
}

bool IsAbsolutePath(const std::string& path) {
    const bool drive = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && path[2] == '\\';
    const bool share = path.size() > 2 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\';
    return drive || share;
}

bool ReadRegistryExport(const std::string& bytes, std::string& key, std::vector<std::string>& valueNames) {
    bool headerSeen = false;
    bool found = false;
    std::vector<std::string> names;
    ForEachLine(ExportText(bytes), [&](const std::string& line, int) {
        if (line.empty()) return true;
        if (!headerSeen) {
            headerSeen = line == "Windows Registry Editor Version 5.00" || line == "REGEDIT4";
            return headerSeen;
        }
        if (line.front() == '[') {
            if (found) return false;  // the first key's section has ended
            found = line.size() > 2 && line.back() == ']' && line[1] != '-';
            if (found) key = line.substr(1, line.size() - 2);
            return true;
        }
        if (!found) return true;
        if (line.compare(0, 2, "@=") == 0) {
            names.emplace_back();
        } else if (line.front() == '"') {
            // "name"=data, with \" and \\ escaped inside the name.
            std::string name;
            std::size_t i = 1;
            for (; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                name += line[i];
            }
            if (i + 1 < line.size() && line[i + 1] == '=' && line.compare(i + 2, 1, "-") != 0) names.push_back(name);
        }
        return true;
    });
    if (found) valueNames.swap(names);
    return found;
}

bool ReadBackupContents(CZipArchiveReader& zip, CBackupContents& contents, std::string& problem) {
    contents = CBackupContents();
    return CContentsReader(zip, contents, problem).Read();
}
