#include <gtest/gtest.h>

#include <algorithm>

#include "scan/ScanMessages.h"
#include "scan/ScanTestKit.h"
#include "support/Pump.h"

namespace {

using scan_test::ScanRig;
using testing_support::PumpPostedSoFar;
using testing_support::PumpUntil;

// A list whose registry pass lasts a while: `keys` absent keys, 50 ms each.
std::string SlowRegistryList(int keys) {
    std::string xml = "<NA><SW NAME=\"Slow\"><REGISTRY><KEYS>";
    for (int i = 0; i < keys; ++i) {
        xml += "<REGKEY MAIN=\"HKEY_CURRENT_USER\" SUB=\"Software\\VorlundScanTest\" VALUE=\"none" +
               std::to_string(i) + "\"/>";
    }
    return xml + "</KEYS></REGISTRY></SW></NA>";
}

// Starts a registry scan over `keys` absent keys whose phases the recorder chains.
bool StartChainedRegistryScan(ScanRig& rig, int keys) {
    if (!scan_test::LoadList(SlowRegistryList(keys), rig.list)) return false;
    rig.choices.scanRegistry = 1;
    rig.recorder.Chain(rig.thread, rig.choices);
    rig.Own();
    rig.Post(UM_SCAN_REGISTRY);
    return true;
}

bool Signalled(HANDLE event) { return ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

// Starts the registry worker, with room for one event in the hand-over,
// while the receiver holds its first event, and waits until the worker finds
// the hand-over full and waits in its second report (the flow event reset).
bool StartBlockedRegistryScan(ScanRig& rig) {
    if (!scan_test::LoadList(SlowRegistryList(5), rig.list)) return false;
    rig.choices.scanRegistry = 1;
    rig.Own();
    rig.recorder.Hold();
    rig.Post(UM_SCAN_REGISTRY);
    return PumpUntil([&] { return rig.recorder.wakeUps == 1 && !Signalled(rig.recorder.FlowEvent()); });
}

TEST(StopScan, NoEventFollowsAStopAndTheChainDoesNotGoOn) {
    ScanRig rig;
    rig.choices.scanCookies = 1;
    ASSERT_TRUE(StartChainedRegistryScan(rig, 40));
    ASSERT_TRUE(PumpUntil([&] { return rig.recorder.lines.size() >= 3; }));
    rig.thread.StopScan();
    EXPECT_FALSE(rig.thread.IsScanning());
    const std::size_t atStop = rig.recorder.lines.size();
    ASSERT_TRUE(PumpUntil([&] { return !rig.thread.Worker(UM_SCAN_REGISTRY)->HasThread(); }));
    ASSERT_TRUE(PumpPostedSoFar());  // whatever the worker posted has come
    EXPECT_LE(rig.recorder.lines.size(), atStop + 1) << "only an event posted before the stop may still arrive";
    EXPECT_EQ(rig.recorder.phaseDone, 0);
    EXPECT_EQ(rig.recorder.finishedMessages, 1);
    EXPECT_FALSE(rig.thread.IsScanning());
    EXPECT_TRUE(Signalled(rig.recorder.FlowEvent()));
}

TEST(StopScan, WakesAWorkerBlockedOnItsReportAndLeavesTheGateOpen) {
    ScanRig rig(1);
    ASSERT_TRUE(StartBlockedRegistryScan(rig));  // the receiver does not answer
    ASSERT_EQ(rig.recorder.wakeUps, 1);

    rig.thread.StopScan();  // returns although the report is blocked
    ASSERT_TRUE(PumpUntil([&] { return !rig.thread.Worker(UM_SCAN_REGISTRY)->HasThread(); }))
        << "the blocked worker woke up and ended";
    rig.recorder.Resume();
    ASSERT_TRUE(PumpPostedSoFar());
    EXPECT_EQ(rig.recorder.lines.size(), 1u);
    EXPECT_TRUE(Signalled(rig.recorder.FlowEvent()));
    EXPECT_EQ(rig.recorder.finishedMessages, 1);
}

TEST(StopScan, WithNothingRunningStillFinishesTheScan) {
    ScanRig rig;
    rig.Own();
    rig.thread.StopScan();
    ASSERT_TRUE(PumpUntil([&] { return rig.recorder.finishedMessages == 1; }));
    EXPECT_FALSE(rig.thread.IsScanning());
}

TEST(StartRequest, TwoRequestsForARunningWorkerStartOneRun) {
    ScanRig rig;
    ASSERT_TRUE(StartChainedRegistryScan(rig, 3));
    rig.Post(UM_SCAN_REGISTRY);
    ASSERT_TRUE(PumpUntil([&] { return rig.recorder.chainFinished && !rig.thread.IsScanning(); }));
    ASSERT_TRUE(rig.EndThreadAfterItsRequests());
    EXPECT_FALSE(rig.thread.IsScanning()) << "the second request started a second run";
    ASSERT_TRUE(PumpPostedSoFar());
    EXPECT_EQ(rig.recorder.lines.size(), 5u);  // three progress events and the two phase ends, once
    EXPECT_EQ(rig.recorder.phaseDone, 2);
}

TEST(StartRequest, RightAfterAStopStartsAFreshWholeRun) {
    ScanRig rig;
    ASSERT_TRUE(StartChainedRegistryScan(rig, 6));
    ASSERT_TRUE(PumpUntil([&] { return rig.recorder.lines.size() >= 2; }));
    rig.thread.StopScan();
    rig.Post(UM_SCAN_REGISTRY);  // the stopped run may not have ended yet
    ASSERT_TRUE(PumpUntil([&] { return rig.recorder.chainFinished && !rig.thread.IsScanning(); }));
    const std::vector<std::string>& lines = rig.recorder.lines;
    const std::string first = "Progress RegKey|Slow|HKEY_CURRENT_USER\\Software\\VorlundScanTest\\none0";
    const auto restart = std::find_if(lines.begin() + 1, lines.end(),
                                      [&](const std::string& line) { return line.rfind(first, 0) == 0; });
    ASSERT_NE(restart, lines.end());
    EXPECT_EQ(lines.end() - restart, 8) << "six keys and both phase ends, from the first key on";
    EXPECT_EQ(rig.recorder.phaseDone, 2);
}

TEST(StartRequest, IsIgnoredWithoutOwnerOrWhenItsChoiceIsOff) {
    struct Case {
        const char* what;
        bool owned;
        unsigned message;
    };
    const Case cases[] = {
        {"no owner", false, UM_SCAN_FILES},
        {"registry off", true, UM_SCAN_REGISTRY},
        {"cookies off", true, UM_SCAN_COOKIES},
        {"drives off", true, UM_SCAN_DRIVES},
        {"memory off", true, UM_SCAN_MEMORY},
    };
    for (const Case& c : cases) {
        ScanRig rig;
        rig.choices.driveList = "C:\\ end";  // listed, but the choice is off
        if (c.owned) rig.Own();
        rig.Post(c.message);
        ASSERT_TRUE(rig.EndThreadAfterItsRequests()) << c.what;
        EXPECT_FALSE(rig.thread.IsScanning()) << c.what;
        ASSERT_TRUE(PumpPostedSoFar());
        EXPECT_TRUE(rig.recorder.lines.empty()) << c.what;
    }
}

TEST(ShutdownWorkers, EndsABlockedWorkerAndRefusesLaterStarts) {
    ScanRig rig(1);
    ASSERT_TRUE(StartBlockedRegistryScan(rig));
    EXPECT_TRUE(rig.thread.ShutdownWorkers());
    MSG msg;
    EXPECT_TRUE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "asks the caller's loop to quit";
    EXPECT_FALSE(rig.thread.Worker(UM_SCAN_REGISTRY)->HasThread());
    rig.Post(UM_SCAN_REGISTRY);
    ASSERT_TRUE(rig.EndThreadAfterItsRequests());
    EXPECT_FALSE(rig.thread.IsScanning());
    ASSERT_TRUE(PumpPostedSoFar());
    EXPECT_EQ(rig.recorder.wakeUps, 1);
    rig.recorder.Resume();
    EXPECT_EQ(rig.recorder.lines.size(), 1u) << "only the event queued before the shutdown";
}

TEST(ScanReceiver, DiscardingDeletesQueuedEventsAndOpensTheGate) {
    ScanRig rig;
    ASSERT_TRUE(scan_test::LoadList(SlowRegistryList(2), rig.list));
    rig.choices.scanRegistry = 1;
    rig.Own();
    rig.Post(UM_SCAN_REGISTRY);
    // No pumping: the first event and its wake-up stay queued.
    MSG msg;
    const DWORD start = ::GetTickCount();
    while (!::PeekMessageA(&msg, rig.recorder.Window(), UM_SCAN_EVENT, UM_SCAN_EVENT, PM_NOREMOVE) &&
           ::GetTickCount() - start < 10000) {
        ::Sleep(5);
    }
    ASSERT_TRUE(::PeekMessageA(&msg, rig.recorder.Window(), UM_SCAN_EVENT, UM_SCAN_EVENT, PM_NOREMOVE));
    rig.thread.StopScan();
    rig.recorder.Discard();
    EXPECT_FALSE(::PeekMessageA(&msg, rig.recorder.Window(), UM_SCAN_EVENT, UM_SCAN_EVENT, PM_NOREMOVE));
    EXPECT_TRUE(Signalled(rig.recorder.FlowEvent()));
    EXPECT_TRUE(rig.recorder.lines.empty());
}

}  // namespace
