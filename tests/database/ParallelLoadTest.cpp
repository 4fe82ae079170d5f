// Loads on several threads at once (the update checks a downloaded database
// on a thread of its own while the window thread may load the one in use):
// each list comes out whole, and lists made on one thread may be freed on
// another.

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "database/ThreatDatabase.h"
#include "platform/Registry.h"

namespace {

struct LoadJob {
    std::string path;
    int rounds = 0;
    int expectedCount = 0;
    std::size_t expectedThreats = 0;
    int mismatches = 0;
    // Lists kept from this thread's loads; another thread frees them.
    std::vector<std::unique_ptr<CThreatList>> kept;
};

DWORD WINAPI LoadRepeatedly(void* parameter) {
    auto* job = static_cast<LoadJob*>(parameter);
    for (int round = 0; round < job->rounds; ++round) {
        auto list = std::make_unique<CThreatList>();
        const int count = LoadThreatDatabase(job->path, *list);
        if (count != job->expectedCount || list->Count() != job->expectedThreats) ++job->mismatches;
        if (round % 2 == 0) job->kept.push_back(std::move(list));
    }
    return 0;
}

}  // namespace

TEST(ParallelLoad, ThreadsLoadWholeListsAndFreeEachOthers) {
    const std::string sample = platform::GetModuleFolder(false) + "\\pests03-22-04.db";
    CThreatList reference;
    const int expectedCount = LoadThreatDatabase(sample, reference);
    ASSERT_GT(expectedCount, 0);

    auto prepare = [&](LoadJob& job) {
        job.path = sample;
        job.rounds = 60;
        job.expectedCount = expectedCount;
        job.expectedThreats = reference.Count();
    };
    constexpr int kThreads = 4;
    LoadJob jobs[kThreads];
    HANDLE threads[kThreads];
    for (int t = 0; t < kThreads; ++t) {
        prepare(jobs[t]);
        threads[t] = ::CreateThread(nullptr, 0, &LoadRepeatedly, &jobs[t], 0, nullptr);
        ASSERT_NE(threads[t], nullptr);
    }
    ::WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
    for (HANDLE thread : threads) ::CloseHandle(thread);
    for (const LoadJob& job : jobs) EXPECT_EQ(job.mismatches, 0);

    // Freed here, on another thread than the one that made them, while the
    // next thread loads again.
    LoadJob again;
    prepare(again);
    HANDLE thread = ::CreateThread(nullptr, 0, &LoadRepeatedly, &again, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    for (LoadJob& job : jobs) job.kept.clear();
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    EXPECT_EQ(again.mismatches, 0);
    EXPECT_EQ(reference.Records()[0].status, ThreatStatus::NotScanned);
}
