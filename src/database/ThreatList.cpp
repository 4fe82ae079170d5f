#include "database/ThreatList.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

const char* StatusText(ThreatStatus status) {
    switch (status) {
        case ThreatStatus::NotScanned: return "Not scanned";
        case ThreatStatus::Scanning: return "Scanning";
        case ThreatStatus::Found: return "Found";
        case ThreatStatus::NotFound: return "Not Found";
    }
    return "";
}

namespace {

// The text arena's blocks are a 64th of the document (the texts that change
// on loading are a small part of it), at least kSmallestTextBlock: a large
// list needs a handful of them and leaves little of the last one unused.
constexpr std::size_t kSmallestTextBlock = 16 * 1024;

// Rounds up to the alignment every array of the table keeps.
constexpr std::size_t kTableAlignment = alignof(std::max_align_t);
constexpr std::size_t Aligned(std::size_t bytes) { return (bytes + kTableAlignment - 1) / kTableAlignment * kTableAlignment; }

struct TableDeleter {
    void operator()(void* table) const noexcept { ::operator delete(table); }
};

}  // namespace

// Everything a list holds, heap-held so that moving the list moves no byte
// that a view points to.
struct CThreatList::Storage {
    std::string document;
    // The text arena: filled block after block; `next` and `end` bound the
    // room left in the last one.
    std::vector<std::unique_ptr<char[]>> textBlocks;
    std::size_t textBytes = 0;
    char* next = nullptr;
    char* end = nullptr;
    // The records and items, in one block (trivially destructible: freeing
    // the block ends them).
    std::unique_ptr<void, TableDeleter> table;
    std::size_t tableBytes = 0;

    std::string_view Keep(std::string_view text) {
        if (text.empty()) return std::string_view();
        if (static_cast<std::size_t>(end - next) < text.size()) {
            const std::size_t size = std::max({text.size(), kSmallestTextBlock, document.size() / 64});
            textBlocks.reserve(textBlocks.size() + 1);
            textBlocks.emplace_back(new char[size]);
            textBytes += size;
            next = textBlocks.back().get();
            end = next + size;
        }
        char* const at = next;
        std::memcpy(at, text.data(), text.size());
        next += text.size();
        return std::string_view(at, text.size());
    }
};

CThreatList::CThreatList() noexcept = default;
CThreatList::~CThreatList() = default;
CThreatList::CThreatList(CThreatList&& other) noexcept
    : storage_(std::move(other.storage_)), records_(std::exchange(other.records_, {})) {}

CThreatList& CThreatList::operator=(CThreatList&& other) noexcept {
    if (this != &other) {
        storage_ = std::move(other.storage_);
        records_ = std::exchange(other.records_, {});
    }
    return *this;
}

void CThreatList::Clear() noexcept {
    records_ = {};
    storage_.reset();
}

std::size_t CThreatList::BlockBytes() const {
    if (!storage_) return 0;
    return sizeof(Storage) + storage_->document.capacity() + storage_->textBytes + storage_->tableBytes +
           storage_->textBlocks.capacity() * sizeof(storage_->textBlocks[0]);
}

CThreatListBuilder::CThreatListBuilder() = default;
CThreatListBuilder::~CThreatListBuilder() = default;

CThreatList::Storage& CThreatListBuilder::Blocks() {
    if (!storage_) storage_ = std::make_unique<CThreatList::Storage>();
    return *storage_;
}

std::string& CThreatListBuilder::Document() { return Blocks().document; }

std::string_view CThreatListBuilder::Keep(std::string_view text) { return Blocks().Keep(text); }

void CThreatListBuilder::SizeFor(const Counts& most) {
    if (Blocks().table) throw std::length_error("the list is sized already");
    const auto bytesFor = [](std::size_t count, std::size_t size) {
        if (count > SIZE_MAX / 4 / size) throw std::bad_alloc();
        return Aligned(count * size);
    };
    const std::size_t sizes[] = {
        bytesFor(most.records, sizeof(CThreatRecord)), bytesFor(most.folders, sizeof(CFolderItem)),
        bytesFor(most.files, sizeof(CFileItem)),       bytesFor(most.cookies, sizeof(CCookieItem)),
        bytesFor(most.regKeys, sizeof(CRegKeyItem)),   bytesFor(most.regValues, sizeof(CRegValueItem)),
    };
    std::size_t total = 0;
    for (const std::size_t size : sizes) {
        if (size > SIZE_MAX / 2 - total) throw std::bad_alloc();
        total += size;
    }
    if (total == 0) return;
    storage_->table.reset(::operator new(total));
    storage_->tableBytes = total;
    // The arrays lie one after the other; their elements are made as they are added.
    char* at = static_cast<char*>(storage_->table.get());
    auto carve = [&](auto& array, std::size_t count, std::size_t size) {
        using Item = typename std::remove_reference_t<decltype(array)>::element_type;
        array = std::span<Item>(reinterpret_cast<Item*>(at), count);
        at += size;
    };
    carve(records_, most.records, sizes[0]);
    carve(folders_, most.folders, sizes[1]);
    carve(files_, most.files, sizes[2]);
    carve(cookies_, most.cookies, sizes[3]);
    carve(regKeys_, most.regKeys, sizes[4]);
    carve(regValues_, most.regValues, sizes[5]);
}

CThreatRecord& CThreatListBuilder::AddRecord(std::string_view name) {
    if (recordCount_ >= records_.size()) throw std::length_error("more records than counted");
    CThreatRecord* const record = ::new (&records_[recordCount_]) CThreatRecord();
    ++recordCount_;
    record->name = name;
    return *record;
}

template <class Item>
Item& CThreatListBuilder::Append(std::span<Item> array, std::size_t& used,
                                 std::span<Item> CThreatRecord::*ofRecord) {
    if (recordCount_ == 0 || used >= array.size()) throw std::length_error("more items than counted");
    Item* const item = ::new (&array[used]) Item();
    std::span<Item>& items = records_[recordCount_ - 1].*ofRecord;
    // A record's items are added one after another: its span ends at `used`.
    items = std::span<Item>(items.empty() ? item : items.data(), items.size() + 1);
    ++used;
    return *item;
}

CFolderItem& CThreatListBuilder::AddFolder(std::string_view name, std::string_view path) {
    CFolderItem& item = Append(folders_, folderCount_, &CThreatRecord::folders);
    item.name = name;
    item.path = path;
    return item;
}

CFileItem& CThreatListBuilder::AddFile(std::string_view name, std::string_view path) {
    CFileItem& item = Append(files_, fileCount_, &CThreatRecord::files);
    item.name = name;
    item.path = path;
    return item;
}

CCookieItem& CThreatListBuilder::AddCookie(std::string_view name) {
    CCookieItem& item = Append(cookies_, cookieCount_, &CThreatRecord::cookies);
    item.name = name;
    return item;
}

CRegKeyItem& CThreatListBuilder::AddRegKey(std::string_view main, std::string_view sub, std::string_view value) {
    CRegKeyItem& item = Append(regKeys_, regKeyCount_, &CThreatRecord::regKeys);
    item.main = main;
    item.sub = sub;
    item.value = value;
    return item;
}

CRegValueItem& CThreatListBuilder::AddRegValue(std::string_view main, std::string_view sub, std::string_view value) {
    CRegValueItem& item = Append(regValues_, regValueCount_, &CThreatRecord::regValues);
    item.main = main;
    item.sub = sub;
    item.value = value;
    return item;
}

CThreatList CThreatListBuilder::Finish() {
    CThreatList list;
    if (recordCount_ > 0) {
        list.records_ = records_.first(recordCount_);
        list.storage_ = std::move(storage_);
    }
    storage_.reset();
    records_ = {};
    folders_ = {};
    files_ = {};
    cookies_ = {};
    regKeys_ = {};
    regValues_ = {};
    recordCount_ = folderCount_ = fileCount_ = cookieCount_ = regKeyCount_ = regValueCount_ = 0;
    return list;
}
