#include "backup/BackupContents.h"

#include "platform/Text.h"

namespace {

struct ManifestField {
    std::string text;
    bool seen = false;
};

struct ManifestRecord {
    ManifestField type, name, path, value, archive;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool HoldsLineBreak(const std::string& text) {
    return text.find('\r') != std::string::npos || text.find('\n') != std::string::npos;
}

std::string EncodeField(const char* key, const std::string& text) {
    if (!HoldsLineBreak(text)) return std::string("[") + key + ":" + text + "]\r\n";
    std::string encoded;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || c == '%') {
            encoded += platform::Format("%%%02X", byte);
        } else {
            encoded += c;
        }
    }
    return std::string("[") + key + "*:" + encoded + "]\r\n";
}

bool Decode(const std::string& encoded, std::string& text) {
    std::string decoded;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            decoded += encoded[i];
            continue;
        }
        if (i + 2 >= encoded.size()) return false;
        const int high = HexValue(encoded[i + 1]);
        const int low = HexValue(encoded[i + 2]);
        if (high < 0 || low < 0) return false;
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    text.swap(decoded);
    return true;
}

// True for the categories a backup saves.
bool IsSavedCategory(ScanCategory category) {
    switch (category) {
        case CatFile:
        case CatFolder:
        case CatCookie:
        case CatRegKey:
        case CatRegValue: return true;
        case CatProcess:
        case CatDriveScan:
        case CatFolderScan: return false;
    }
    return false;
}

// The record word of a saved category (a found value's is REGKEY, as its key's).
const char* TypeText(ScanCategory category) {
    const RowCategory* row = FindRowCategory(category);
    return row != nullptr ? row->record : "";
}

// The category of a record: its TYPE word, and for REGKEY whether it names a value.
bool CategoryOfRecord(const std::string& type, bool namesValue, ScanCategory& category) {
    if (type == TypeText(CatRegKey)) {
        category = namesValue ? CatRegValue : CatRegKey;
        return true;
    }
    for (const RowCategory& row : kRowCategories) {
        if (IsSavedCategory(row.category) && type == row.record && !namesValue) {
            category = row.category;
            return true;
        }
    }
    return false;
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
bool SplitRecords(const std::string& text, std::vector<ManifestRecord>& records, std::string& problem) {
    return ForEachLine(text, [&](const std::string& line, int lineNumber) {
        if (line.empty()) return true;
        const std::size_t colon = line.find(':');
        ManifestField* field = nullptr;
        bool starred = false;
        if (line.front() == '[' && line.back() == ']' && colon != std::string::npos) {
            std::string key = line.substr(1, colon - 1);
            if (!key.empty() && key.back() == '*' && key != "TYPE*") {
                starred = true;
                key.pop_back();
            }
            if (key == "TYPE" && !starred) records.emplace_back();
            if (!records.empty()) {
                ManifestRecord& record = records.back();
                if (key == "TYPE") field = &record.type;
                if (key == "NAME") field = &record.name;
                if (key == "PATH") field = &record.path;
                if (key == "VALUE") field = &record.value;
                if (key == "ARCHIVE") field = &record.archive;
            }
        }
        const std::string raw = field != nullptr ? line.substr(colon + 1, line.size() - colon - 2) : std::string();
        if (field == nullptr || field->seen || (starred && !Decode(raw, field->text))) {
            problem = platform::Format("Its list of items (%s) is damaged at line %d.", kManifestName, lineNumber);
            return false;
        }
        if (!starred) field->text = raw;
        field->seen = true;
        return true;
    });
}

}  // namespace

std::string ComposeManifestRecord(const CBackupItem& item) {
    std::string record = std::string("[TYPE:") + TypeText(item.category) + "]\r\n";
    record += EncodeField("NAME", item.name);
    record += EncodeField("PATH", item.path);
    if (item.category == CatRegValue) record += EncodeField("VALUE", item.valueName);
    record += EncodeField("ARCHIVE", item.entry);
    return record;
}

bool ParseBackupManifest(const std::string& text, CBackupContents& contents, std::string& problem) {
    std::vector<ManifestRecord> records;
    if (!SplitRecords(text, records, problem)) return false;
    CBackupContents result;
    for (const ManifestRecord& record : records) {
        CBackupItem item;
        if (!CategoryOfRecord(record.type.text, record.value.seen, item.category) || record.path.text.empty() ||
            !record.archive.seen) {
            problem = platform::Format("Its list of items (%s) is damaged.", kManifestName);
            return false;
        }
        item.name = record.name.text;
        item.path = record.path.text;
        item.valueName = record.value.text;
        item.entry = record.archive.text;
        if (!IsSafeEntryName(item.entry)) {
            problem = "An entry's name is a full path or leaves its folder: " + item.entry;
            return false;
        }
        bool keyExport = false;
        const bool isRegistry = item.category == CatRegKey || item.category == CatRegValue;
        if (isRegistry && (!IsRegistryExportName(item.entry, keyExport) || keyExport != (item.category == CatRegKey))) {
            problem = "A registry item's entry is no registry export: " + item.entry;
            return false;
        }
        switch (item.category) {
            case CatFile: ++result.files; break;
            case CatFolder:
                if (item.entry.back() != '/') item.entry += '/';
                ++result.folders;
                break;
            case CatCookie: ++result.cookies; break;
            case CatRegKey:
            case CatRegValue: ++result.exports; break;
            case CatProcess:
            case CatDriveScan:
            case CatFolderScan: break;  // never read from a manifest
        }
        result.items.push_back(std::move(item));
    }
    contents = std::move(result);
    return true;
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
