// Loading when memory runs out: every allocation of a load may fail, and
// each failure must end the load cleanly with -1 and the loaded list intact.
//
// This test program replaces the global operator new, so that a test can
// make the n-th allocation of the current thread fail as a real one would.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "database/ThreatDatabase.h"
#include "support/Scratch.h"

namespace {

// Allocations of this thread still allowed; -1 = no limit.
thread_local long t_allocationsLeft = -1;
thread_local bool t_refused = false;

// Lets the next `allowed` allocations of this thread succeed and refuses
// every later one, for one scope.
class AllocationLimit {
public:
    explicit AllocationLimit(long allowed) {
        t_allocationsLeft = allowed;
        t_refused = false;
    }
    ~AllocationLimit() { t_allocationsLeft = -1; }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

    bool Refused() const { return t_refused; }
};

}  // namespace

// The replacement pairs malloc with free itself; the compiler can't see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (t_allocationsLeft == 0) {
        t_refused = true;
        throw std::bad_alloc();
    }
    if (t_allocationsLeft > 0) --t_allocationsLeft;
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

TEST(LoadWithoutMemory, EveryRefusedAllocationKeepsTheLoadedList) {
    // Every kind of entry and values that change on loading (placeholders,
    // entities, LF line ends), so that each allocation of the load is reached.
    std::string document =
        "<?xml version=\"1.0\"?>\n<NA>\n"
        "<SW NAME=\"A threat with a rather long name &amp; more\">\n"
        "  <DIRECTORIES><DIR NAME=\"a folder with a long name\" PATH=\"PFDir\\Some Vendor\\Some Product\"/></DIRECTORIES>\n"
        "  <FILES><FILE NAME=\"first.dll\" PATH=\"Sys32Dir\\first-long-name.dll\"/>\n"
        "         <FILE NAME=\"second.exe\" PATH=\"WinDir\\second-long-name.exe\"></FILE></FILES>\n"
        "  <COOKIES><COOKIE NAME=\"tracking cookie long\"/></COOKIES>\n"
        "  <REGISTRY><KEYS><REGKEY MAIN=\"HKEY_LOCAL_MACHINE\" SUB=\"Software\\Some Vendor\" VALUE=\"\"/></KEYS>\n"
        "    <VALUES><REGVALUE MAIN=\"HKEY_CURRENT_USER\" SUB=\"Software\\Microsoft\\Windows\\CurrentVersion\\Run\"\n"
        "      VALUE=\"a value on\ntwo lines\"/></VALUES></REGISTRY>\n"
        "</SW>\n<SW NAME=\"Second threat, also long enough\"><COOKIES/></SW>\n</NA>\n";
    ScrambleBytes(document);
    testing_support::ScratchFolder folder;
    const std::string path = folder.WriteFile("big.db", document);

    CThreatList reference;
    const int expected = LoadThreatDatabase(path, reference);
    ASSERT_EQ(expected, 6);

    long allowed = 0;
    for (;; ++allowed) {
        CThreatList list;
        {
            CThreatListBuilder builder;
            builder.SizeFor({.records = 1});
            builder.AddRecord("previous");
            list = builder.Finish();
        }
        const CThreatRecord* const before = &list.Records()[0];
        LoadOutcome outcome;
        outcome.parsed = true;
        int count = 0;
        bool refused = false;
        {
            AllocationLimit limit(allowed);
            count = LoadThreatDatabase(path, list, &outcome);
            refused = limit.Refused();
        }
        if (!refused) {
            // Enough memory: the load is the same as without a limit.
            EXPECT_EQ(count, expected);
            ASSERT_EQ(list.Count(), reference.Count());
            EXPECT_EQ(list.Records()[1].cookies[0].name, "Second threat, also long enough");
            EXPECT_EQ(list.Records()[0].regValues[0].value, "a value on\r\ntwo lines");
            break;
        }
        ASSERT_EQ(count, -1) << "allocation " << allowed << " refused";
        EXPECT_FALSE(outcome.parsed) << "allocation " << allowed << " refused";
        ASSERT_EQ(list.Count(), 1u) << "allocation " << allowed << " refused";
        ASSERT_EQ(&list.Records()[0], before);
        EXPECT_EQ(list.Records()[0].name, "previous");
    }
    // Every allocation up to the last one of a whole load was refused once
    // (a load takes its memory in a few blocks, but more than these).
    EXPECT_GT(allowed, 5);
}
