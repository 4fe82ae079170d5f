#pragma once
// The loaded threat database: one record per known threat with the folders,
// files, cookies, registry keys and registry values that betray it. The scan
// engine writes the items' `found` flags and the records' `status` while a
// scan runs; the loader only resets them.

#include <memory>
#include <string>
#include <vector>

#include "database/ItemPool.h"

class CFolderItem : public CPooledObject {
public:
    virtual ~CFolderItem() = default;
    std::string name;
    std::string path;  // placeholders already replaced
    int32_t found = 0;
};

class CFileItem : public CPooledObject {
public:
    virtual ~CFileItem() = default;
    std::string name;
    std::string path;  // placeholders already replaced
    int32_t found = 0;
};

class CCookieItem : public CPooledObject {
public:
    virtual ~CCookieItem() = default;
    std::string name;
    int32_t found = 0;
};

class CRegKeyItem : public CPooledObject {
public:
    virtual ~CRegKeyItem() = default;
    std::string main;
    std::string sub;
    std::string value;
    int32_t found = 0;
};

class CRegValueItem : public CPooledObject {
public:
    virtual ~CRegValueItem() = default;
    std::string main;
    std::string sub;
    std::string value;
    int32_t found = 0;
};

// One threat (an SW element). Owns its items; destroying it deletes them.
class CThreatRecord : public CPooledObject {
public:
    virtual ~CThreatRecord() = default;
    std::string name;
    std::string status = "Not scanned";
    std::vector<std::unique_ptr<CFolderItem>> folders;
    std::vector<std::unique_ptr<CFileItem>> files;
    std::vector<std::unique_ptr<CCookieItem>> cookies;
    std::vector<std::unique_ptr<CRegKeyItem>> regKeys;
    std::vector<std::unique_ptr<CRegValueItem>> regValues;
};

// The threats in database order. Owns the records.
class CThreatList {
public:
    std::vector<std::unique_ptr<CThreatRecord>> records;

    void Clear() { records.clear(); }
    std::size_t Count() const { return records.size(); }
};
