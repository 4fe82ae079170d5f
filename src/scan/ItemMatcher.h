#pragma once
// The file items or the folder items of a threat list, compared with full
// paths by the walks' rule (see PathMatcher.h): an item stands for its path,
// a backslash and its name ("\name" for an item without a path), and an item
// with a blank name matches nothing. Built once per walk from the list as it
// is then; the list and its records must outlive the matcher and keep their
// items while it is used.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/ThreatList.h"
#include "scan/PathMatcher.h"

template <class Item>
class CItemMatcher {
public:
    using Items = std::span<Item> CThreatRecord::*;

    struct Match {
        CThreatRecord* record = nullptr;
        Item* item = nullptr;
        explicit operator bool() const { return item != nullptr; }
    };

    // The items of `list` reached through `items` (&CThreatRecord::files or
    // &CThreatRecord::folders), in list order.
    CItemMatcher(CThreatList& list, Items items) {
        std::string candidate;
        for (CThreatRecord& record : list.Records()) {
            for (Item& item : record.*items) {
                entries_.push_back({&record, &item});
                if (IsBlankName(item.name)) {
                    matcher_.AddNever();
                    continue;
                }
                candidate.assign(item.path).append(1, '\\').append(item.name);
                matcher_.Add(candidate);
            }
        }
        matcher_.Build();
        // Flags that an earlier phase left set: the first comparison clears them.
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].item->found != 0) set_.push_back(i);
        }
    }

    // The first item, in list order, that `path` matches; changes nothing.
    Match Find(std::string_view path) const {
        const int index = matcher_.FirstMatch(path);
        return index == CPathMatcher::kNone ? Match{} : entries_[static_cast<std::size_t>(index)];
    }

    // Compares `path` with every item in list order up to the first match,
    // as the walk does: each item compared gets `found` 0, the first matching
    // one `found` 1 and its record the status "Found"; items after it are not
    // compared and keep their flags. Only the flags that can change are
    // written, so the cost does not grow with the number of items.
    Match Compare(std::string_view path) {
        const int index = matcher_.FirstMatch(path);
        const Match match = index == CPathMatcher::kNone ? Match{} : entries_[static_cast<std::size_t>(index)];
        const std::size_t compared = match ? static_cast<std::size_t>(index) : entries_.size();
        std::size_t kept = 0;
        for (std::size_t number : set_) {
            if (number < compared) {
                entries_[number].item->found = 0;
            } else {
                set_[kept++] = number;
            }
        }
        set_.resize(kept);
        if (match) {
            match.record->status = ThreatStatus::Found;
            if (match.item->found == 0) set_.push_back(compared);
            match.item->found = 1;
        }
        return match;
    }

private:
    CPathMatcher matcher_;
    std::vector<Match> entries_;     // by pattern number
    std::vector<std::size_t> set_;   // numbers of the items whose flag may be non-zero
};
