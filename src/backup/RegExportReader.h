#pragma once
// Reads a registry export the way the registry editor writes one ("regedit
// /e"): UTF-16 little-endian text with its byte-order mark, the header line
// "Windows Registry Editor Version 5.00", then one section per key:
//
//   [HKEY_CURRENT_USER\Software\X]        a key ([-...] deletes one)
//   @="text"                              the default value
//   "name"="text"                         REG_SZ; \\ \" \n \r escaped
//   "name"=dword:0000002a                 REG_DWORD
//   "name"=hex:01,02,\                    REG_BINARY, continued on the
//     03                                  next line after a backslash
//   "name"=hex(7):61,00,00,00,00,00       any other type by number
//   "name"=-                              deletes a value
//
// Lines starting with ";" are comments. The reader only describes what the
// text says (deletions included); it decides nothing about what may be
// written. Pure parsing over a byte string: no system call, so it builds and
// is fuzzed on any platform. Time and memory are linear in the input.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct RegExportValue {
    std::u16string name;   // "" for the default value (@)
    bool deleted = false;  // "name"=-
    uint32_t type = 0;     // REG_SZ (1), REG_BINARY (3), REG_DWORD (4), or the N of hex(N)
    // The value's bytes as the registry holds them: a text as UTF-16
    // little-endian with its ending NUL, a dword as 4 bytes little-endian.
    std::string data;
};

struct RegExportSection {
    std::u16string key;                  // the full key path as written: "HKEY_CURRENT_USER\Software\X"
    bool deleted = false;                // [-KEY]
    std::vector<RegExportValue> values;  // in the order written
};

struct RegExport {
    std::vector<RegExportSection> sections;  // in the order written; never empty after a read
};

// Parses `bytes`. False, with `problem` set to a short reason and `out`
// untouched, when they are not an export of the form above or name no key.
bool ReadRegExport(std::string_view bytes, RegExport& out, std::string& problem);
