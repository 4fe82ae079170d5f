#pragma once
// The loaded threat database: one record per known threat with the folders,
// files, cookies, registry keys and registry values that betray it. The scan
// engine writes the items' `found` flags and the records' `status` while a
// scan runs (and may set a registry key item's `main` to a root name); the
// loader only resets them.
//
// A list holds its memory in a few large blocks, made by CThreatListBuilder:
// the loaded document (most texts are views into it, as they stand in the
// file), a text arena for the texts that had to change on loading, and one
// table with the records and all items in flat arrays. Nothing is allocated
// per record or item, and freeing the list frees those blocks. Every text
// and every item span stays valid for as long as the list lives, also when
// the list is moved; none of them outlives it.
//
// Nothing here is locked: the scan engine writes to a list only while a scan
// run holds it (see ScanWorker.h), and no one else changes a loaded list.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// What the scan engine has made of a threat so far.
enum class ThreatStatus : uint8_t { NotScanned, Scanning, Found, NotFound };

// "Not scanned", "Scanning", "Found" or "Not Found".
const char* StatusText(ThreatStatus status);

struct CFolderItem {
    std::string_view name;
    std::string_view path;  // placeholders already replaced
    int32_t found = 0;
};

struct CFileItem {
    std::string_view name;
    std::string_view path;  // placeholders already replaced
    int32_t found = 0;
};

struct CCookieItem {
    std::string_view name;
    int32_t found = 0;
};

struct CRegKeyItem {
    std::string_view main;
    std::string_view sub;
    std::string_view value;
    int32_t found = 0;
};

struct CRegValueItem {
    std::string_view main;
    std::string_view sub;
    std::string_view value;
    int32_t found = 0;
};

// One threat (an SW element) and its items, which lie in the list's arrays.
struct CThreatRecord {
    std::string_view name;
    ThreatStatus status = ThreatStatus::NotScanned;
    std::span<CFolderItem> folders;
    std::span<CFileItem> files;
    std::span<CCookieItem> cookies;
    std::span<CRegKeyItem> regKeys;
    std::span<CRegValueItem> regValues;
};

// The threats in database order. Move-only; an empty list holds no memory.
class CThreatList {
public:
    CThreatList() noexcept;
    ~CThreatList();
    CThreatList(CThreatList&& other) noexcept;
    CThreatList& operator=(CThreatList&& other) noexcept;
    CThreatList(const CThreatList&) = delete;
    CThreatList& operator=(const CThreatList&) = delete;

    std::span<CThreatRecord> Records() { return records_; }
    std::span<const CThreatRecord> Records() const { return records_; }
    std::size_t Count() const { return records_.size(); }
    // Frees every record, item and text.
    void Clear() noexcept;
    // The bytes of the blocks the list holds.
    std::size_t BlockBytes() const;

private:
    friend class CThreatListBuilder;
    struct Storage;
    std::unique_ptr<Storage> storage_;
    std::span<CThreatRecord> records_;
};

// Makes a list. The arrays are sized once (SizeFor) for at most the counts
// given; records and items are then added in order, each item to the last
// record added. Every text handed to Add... must stay valid for the list's
// life: a view into Document(), a text returned by Keep, or a constant of
// the program. Adding beyond the counts, or before SizeFor, throws
// std::length_error; running out of memory throws std::bad_alloc.
class CThreatListBuilder {
public:
    struct Counts {
        std::size_t records = 0;
        std::size_t folders = 0;
        std::size_t files = 0;
        std::size_t cookies = 0;
        std::size_t regKeys = 0;
        std::size_t regValues = 0;
    };

    CThreatListBuilder();
    ~CThreatListBuilder();
    CThreatListBuilder(const CThreatListBuilder&) = delete;
    CThreatListBuilder& operator=(const CThreatListBuilder&) = delete;

    // The text the list keeps whole, for the loader to read the file into.
    // The string itself never moves, so views of its bytes stay valid once
    // it is no longer resized.
    std::string& Document();
    // A copy of `text` in the list's text arena.
    std::string_view Keep(std::string_view text);

    void SizeFor(const Counts& most);
    CThreatRecord& AddRecord(std::string_view name);
    CFolderItem& AddFolder(std::string_view name, std::string_view path);
    CFileItem& AddFile(std::string_view name, std::string_view path);
    CCookieItem& AddCookie(std::string_view name);
    CRegKeyItem& AddRegKey(std::string_view main, std::string_view sub, std::string_view value);
    CRegValueItem& AddRegValue(std::string_view main, std::string_view sub, std::string_view value);

    // The list made so far (an empty list holds no memory); the builder
    // starts over empty.
    CThreatList Finish();

private:
    CThreatList::Storage& Blocks();
    // Constructs item `used` of `array` as the last item of the last record's
    // `ofRecord` span.
    template <class Item>
    Item& Append(std::span<Item> array, std::size_t& used, std::span<Item> CThreatRecord::*ofRecord);

    std::unique_ptr<CThreatList::Storage> storage_;
    std::span<CThreatRecord> records_;
    std::span<CFolderItem> folders_;
    std::span<CFileItem> files_;
    std::span<CCookieItem> cookies_;
    std::span<CRegKeyItem> regKeys_;
    std::span<CRegValueItem> regValues_;
    // How much of each array is used.
    std::size_t recordCount_ = 0;
    std::size_t folderCount_ = 0;
    std::size_t fileCount_ = 0;
    std::size_t cookieCount_ = 0;
    std::size_t regKeyCount_ = 0;
    std::size_t regValueCount_ = 0;
};
