#include <gtest/gtest.h>

#include <atomic>

#include "platform/UniqueHandle.h"
#include "scan/DirectoryWalk.h"
#include "scan/ScanMessages.h"
#include "scan/ScanTestKit.h"
#include "scan/TreeScan.h"
#include "support/LastEventWait.h"
#include "support/Pump.h"
#include "support/Scratch.h"

namespace {

using scan_test::ScanRig;
using testing_support::LastEventWait;
using testing_support::PumpPostedSoFar;
using testing_support::PumpUntil;
using testing_support::ScratchFolder;

bool Signalled(HANDLE event) { return ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

const char kEvilList[] = "<NA><SW NAME=\"E\"><FILES><FILE NAME=\"evil.dll\" PATH=\"\"/></FILES></SW></NA>";

// A folder with `files` plain files and one that the list above finds.
void MakeFolder(const ScratchFolder& scratch, int files) {
    for (int i = 0; i < files; ++i) scratch.WriteFile("f" + std::to_string(i) + ".txt", "x");
    scratch.WriteFile("sub\\evil.dll", "x");
}

// The events of a walk of `folder` reported directly, without hand-over.
std::vector<std::string> g_direct;
bool RecordDirect(const ScanEventTarget&, const CScanEvent& event, CScanWorker&) {
    g_direct.push_back(scan_test::Describe(event));
    return true;
}
void NoRoutine(CScanWorker&) {}

std::vector<std::string> DirectWalk(const std::string& folder, CThreatList& list) {
    g_direct.clear();
    CScanWorker worker(&NoRoutine);
    worker.SetUpDirectCalls({scan_test::Unowned(list), {}, {}}, &RecordDirect);
    WalkTree(ListPattern(folder), worker);
    g_direct.push_back("PhaseDone FolderScan||");
    return g_direct;
}

// Starts the folder walk of `folder` while the receiver holds what it is
// handed (chaining the phases when `chain`), and waits for the first wake-up.
bool StartHeldFolderWalk(ScanRig& rig, const std::string& folder, bool chain) {
    if (!scan_test::LoadList(kEvilList, rig.list)) return false;
    rig.lastFolder = folder;
    rig.recorder.Hold();
    if (chain) rig.recorder.Chain(rig.thread, rig.choices);
    rig.Own();
    rig.Post(UM_SCAN_FOLDER);
    return PumpUntil([&] { return rig.recorder.wakeUps == 1; });
}

TEST(HandOver, DeliversEveryEventInOrderAndHoldsNoMoreThanItsCapacity) {
    ScratchFolder scratch;
    MakeFolder(scratch, 40);
    ScanRig rig(4);
    ASSERT_TRUE(StartHeldFolderWalk(rig, scratch.Path(), true));
    // The queue fills up and the walk waits for room: the receiver takes nothing.
    ASSERT_TRUE(PumpUntil([&] { return !Signalled(rig.recorder.FlowEvent()); }));
    EXPECT_TRUE(rig.thread.IsScanning());
    rig.recorder.Resume();
    EXPECT_EQ(rig.recorder.lines.size(), 4u) << "a busy receiver slows the walk down; the queue stays bounded";

    ASSERT_TRUE(PumpUntil([&] { return rig.recorder.chainFinished && !rig.thread.IsScanning(); }));
    CThreatList list;
    ASSERT_TRUE(scan_test::LoadList(kEvilList, list));
    EXPECT_EQ(rig.recorder.lines, DirectWalk(scratch.Path(), list)) << "all of them, in the order of the walk";
}

TEST(HandOver, TwoReceiversNeverWaitForEachOther) {
    ScratchFolder scratch;
    MakeFolder(scratch, 20);
    ScanRig busy(1);
    ScanRig other(1);
    ASSERT_TRUE(scan_test::LoadList(kEvilList, other.list));
    other.lastFolder = scratch.Path();
    ASSERT_TRUE(StartHeldFolderWalk(busy, scratch.Path(), false));
    // The busy receiver's queue is full and its workers wait; the other scan runs to its end.
    ASSERT_TRUE(other.RunChained(UM_SCAN_FOLDER));
    EXPECT_EQ(other.recorder.lines.back(), "PhaseDone FolderScan||");
    EXPECT_TRUE(busy.thread.IsScanning());
}

TEST(ScanEnd, AWorkerCountsAsScanningUntilItsLastEventIsTaken) {
    ScratchFolder scratch;
    MakeFolder(scratch, 2);
    ScanRig rig;
    const LastEventWait lastEvent(rig.recorder.Target());
    ASSERT_TRUE(StartHeldFolderWalk(rig, scratch.Path(), true));
    // Everything, the phase end included, waits in the hand-over.
    ASSERT_TRUE(lastEvent.Reached(*rig.thread.Worker(UM_SCAN_FOLDER), true));
    EXPECT_TRUE(rig.thread.IsScanning());
    EXPECT_TRUE(rig.thread.Worker(UM_SCAN_FOLDER)->IsRunning());

    rig.recorder.Resume();
    ASSERT_FALSE(rig.recorder.lines.empty());
    EXPECT_EQ(rig.recorder.lines.back(), "PhaseDone FolderScan||");
    EXPECT_FALSE(rig.thread.IsScanning()) << "over as soon as the last event is taken";
}

TEST(ScanEnd, StopReachesAWorkerHandingOverItsLastEvent) {
    ScratchFolder scratch;
    MakeFolder(scratch, 2);
    ScanRig rig;
    const LastEventWait lastEvent(rig.recorder.Target());
    ASSERT_TRUE(StartHeldFolderWalk(rig, scratch.Path(), false));
    ASSERT_TRUE(lastEvent.Reached(*rig.thread.Worker(UM_SCAN_FOLDER), true));
    rig.thread.StopScan();
    EXPECT_FALSE(rig.thread.IsScanning());
    ASSERT_TRUE(PumpUntil([&] { return !rig.thread.Worker(UM_SCAN_FOLDER)->HasThread() && rig.recorder.finishedMessages == 1; }));
    EXPECT_FALSE(rig.thread.IsScanning());
}

// A routine whose first run is stuck in a call that ignores the stop (as a
// file-system call on a dead network drive may be) until the test lets it go
// on, and whose later runs end at once with their phase-done event.
std::atomic<int> g_runs{0};
HANDLE g_unstick = nullptr;
void StuckOnceRoutine(CScanWorker& worker) {
    if (++g_runs == 1) ::WaitForSingleObject(g_unstick, 20000);
    if (worker.ShouldStop()) return;
    worker.ReportLast(CScanEvent(EventPhaseDone, CatFolderScan));
}

TEST(StartRequest, AfterAStopWhileTheStoppedThreadIsStuckStillRuns) {
    g_runs = 0;
    platform::UniqueEvent unstick(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    g_unstick = unstick.Get();
    scan_test::EventRecorder recorder;
    CScanWorker worker(&StuckOnceRoutine);
    CThreatList list;
    worker.Start({scan_test::Unowned(list), recorder.Target(), {}});
    ASSERT_TRUE(PumpUntil([&] { return g_runs.load() == 1; }));
    worker.Stop();
    EXPECT_FALSE(worker.IsRunning());
    worker.Start({scan_test::Unowned(list), recorder.Target(), {}});  // the stopped thread is still in its call
    EXPECT_TRUE(worker.IsRunning()) << "the request is kept, and the scan shows as running";
    EXPECT_EQ(g_runs.load(), 1);
    ::SetEvent(unstick.Get());  // the call returns
    ASSERT_TRUE(PumpUntil([&] { return !recorder.lines.empty() && !worker.IsRunning(); }));
    EXPECT_EQ(g_runs.load(), 2);
    EXPECT_EQ(recorder.lines, std::vector<std::string>{"PhaseDone FolderScan||"})
        << "the stuck run sends nothing after its stop; the new one runs whole";
    EXPECT_TRUE(worker.Shutdown(5000));
}

// A routine whose first run waits for its stop and then for g_release (as a
// stopped routine stuck in a system call would), and whose later runs end at
// once with their phase-done event.
HANDLE g_release = nullptr;
std::atomic<int> g_heldRuns{0};
void HeldRoutine(CScanWorker& worker) {
    if (++g_heldRuns == 1) {
        ::WaitForSingleObject(worker.StopEvent(), 10000);
        ::WaitForSingleObject(g_release, 10000);
        return;
    }
    worker.ReportLast(CScanEvent(EventPhaseDone, CatFolderScan));
}

TEST(WorkerState, FollowsARunFromItsStartToTheShutdown) {
    g_heldRuns = 0;
    platform::UniqueEvent release(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    g_release = release.Get();
    scan_test::EventRecorder recorder;
    recorder.Hold();  // the last event stays in the hand-over until Resume
    CThreatList list;
    CScanWorker worker(&HeldRoutine);
    EXPECT_EQ(worker.State(), WorkerState::Idle);

    worker.Start({scan_test::Unowned(list), recorder.Target(), {}});
    EXPECT_EQ(worker.State(), WorkerState::Running);
    EXPECT_TRUE(worker.IsRunning());
    worker.Stop();
    EXPECT_EQ(worker.State(), WorkerState::Stopping) << "its routine has not returned";
    EXPECT_FALSE(worker.IsRunning());
    worker.Start({scan_test::Unowned(list), recorder.Target(), {}});
    EXPECT_EQ(worker.State(), WorkerState::Restarting);
    EXPECT_TRUE(worker.IsRunning());

    ::SetEvent(release.Get());
    ASSERT_TRUE(PumpUntil([&] { return worker.State() == WorkerState::Finishing; }));
    EXPECT_TRUE(worker.IsRunning()) << "until the receiver has taken the last event";
    recorder.Resume();
    ASSERT_TRUE(PumpUntil([&] { return worker.State() == WorkerState::Idle; }));
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(recorder.lines, std::vector<std::string>{"PhaseDone FolderScan||"});

    EXPECT_TRUE(worker.Shutdown(5000));
    EXPECT_EQ(worker.State(), WorkerState::Closed);
    worker.Start({scan_test::Unowned(list), recorder.Target(), {}});
    EXPECT_EQ(worker.State(), WorkerState::Closed) << "nothing starts after the shutdown";
    g_release = nullptr;
}

TEST(StartRequest, AStopCancelsTheRequestsNotYetHandled) {
    ScratchFolder scratch;
    MakeFolder(scratch, 2);
    ScanRig rig;
    ASSERT_TRUE(scan_test::LoadList(kEvilList, rig.list));
    rig.lastFolder = scratch.Path();
    rig.Own();
    ASSERT_TRUE(rig.thread.BeginScan(UM_SCAN_FOLDER));
    EXPECT_TRUE(rig.thread.IsScanning()) << "a scan counts as running from its request on";
    rig.thread.StopScan();
    EXPECT_FALSE(rig.thread.IsScanning());
    ASSERT_TRUE(rig.EndThreadAfterItsRequests());
    EXPECT_FALSE(rig.thread.IsScanning()) << "the cancelled request started no walk";
    ASSERT_TRUE(PumpPostedSoFar());
    EXPECT_EQ(std::count(rig.recorder.lines.begin(), rig.recorder.lines.end(), "PhaseDone FolderScan||"), 0)
        << "nothing of the cancelled request ends a phase";
}

}  // namespace
