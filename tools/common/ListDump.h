#pragma once
// The text format in which the tools list a threat list: one line per record
// ("SW") and per item, fields separated by tabs, bytes below 0x20 written as
// \xHH. People and scripts read it: keep it stable.

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "database/ThreatList.h"

namespace tools {

inline std::string Escape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (const char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) {
            char hex[5];
            std::snprintf(hex, sizeof(hex), "\\x%02x", byte);
            out += hex;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Writes `tag`, the escaped fields and, when given, `state` as one
// tab-separated line.
inline void PrintLine(const char* tag, std::initializer_list<std::string_view> fields,
                      const std::string* state = nullptr) {
    std::string line = tag;
    for (const std::string_view field : fields) {
        line.push_back('\t');
        line += Escape(field);
    }
    if (state != nullptr) {
        line.push_back('\t');
        line += Escape(*state);
    }
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stdout);
}

// Lists every record and item. With `scanState`, each SW line ends with the
// record's status and each item line with its found flag.
inline void DumpList(const CThreatList& list, bool scanState) {
    std::string found;
    const auto flag = [&](int32_t value) {
        found = std::to_string(value);
        return scanState ? &found : nullptr;
    };
    std::string status;
    for (const CThreatRecord& record : list.Records()) {
        status = StatusText(record.status);
        PrintLine("SW", {record.name}, scanState ? &status : nullptr);
        for (const CFolderItem& item : record.folders) PrintLine("DIR", {item.name, item.path}, flag(item.found));
        for (const CFileItem& item : record.files) PrintLine("FILE", {item.name, item.path}, flag(item.found));
        for (const CCookieItem& item : record.cookies) PrintLine("COOKIE", {item.name}, flag(item.found));
        for (const CRegKeyItem& item : record.regKeys) {
            PrintLine("REGKEY", {item.main, item.sub, item.value}, flag(item.found));
        }
        for (const CRegValueItem& item : record.regValues) {
            PrintLine("REGVALUE", {item.main, item.sub, item.value}, flag(item.found));
        }
    }
}

}  // namespace tools
