// Memory of a loaded list: taken in a few large blocks and given back to the
// system when the list is freed.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>

#include "database/ThreatDatabase.h"
#include "support/Scratch.h"

namespace {

// The committed private memory of this process (what the system counts as
// its private bytes), added up from its address space.
long long CommittedPrivateBytes() {
    long long total = 0;
    MEMORY_BASIC_INFORMATION region;
    for (const char* at = nullptr; ::VirtualQuery(at, &region, sizeof(region)) == sizeof(region);) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += static_cast<long long>(region.RegionSize);
        const char* const next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at) break;
        at = next;
    }
    return total;
}

}  // namespace

// A large list holds its memory in a few large blocks, and freeing it gives
// them back to the system: after a load and the list's end, the process
// holds (nearly) no more than before, however often it is done.
TEST(ListMemory, AFreedListGivesItsMemoryBackToTheSystem) {
    std::string document = "<NA>\n";
    for (int i = 0; i < 20000; ++i) {
        document += "<SW NAME=\"Memory Threat " + std::to_string(i) + " &amp; Co\"><FILES><FILE NAME=\"m" +
                    std::to_string(i) + ".dll\" PATH=\"Sys32Dir\\m\"/></FILES><COOKIES><COOKIE NAME=\"m" +
                    std::to_string(i) + "\"/></COOKIES></SW>\n";
    }
    document += "</NA>\n";
    ScrambleBytes(document);
    testing_support::ScratchFolder folder;
    const std::string path = folder.WriteFile("memory.db", document);
    const auto fileBytes = static_cast<long long>(document.size());
    document.clear();
    document.shrink_to_fit();

    {
        CThreatList warmUp;  // the runtime's own first-use allocations
        ASSERT_EQ(LoadThreatDatabase(path, warmUp), 40000);
    }
    const long long before = CommittedPrivateBytes();
    long long held = 0;
    for (int round = 0; round < 3; ++round) {
        auto list = std::make_unique<CThreatList>();
        ASSERT_EQ(LoadThreatDatabase(path, *list), 40000);
        held = std::max(held, CommittedPrivateBytes() - before);
        list.reset();
    }
    const long long after = CommittedPrivateBytes() - before;
    EXPECT_GT(held, fileBytes);  // the list did hold memory...
    EXPECT_LT(after, 1024 * 1024) << "of " << held << " bytes held";  // ...and gave it back
}
