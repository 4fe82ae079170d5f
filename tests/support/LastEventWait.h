#pragma once
// Waiting for a scan worker that has handed its last event over and now
// waits for the receiver to take it (WorkerState::Finishing), without
// sleeping blind. The state is set as the last event goes to the hand-over;
// the worker resets the hand-over's taken event only once that event is in
// and it waits for the take. So the wait signals the taken event first (make
// it before the run starts) and then waits for both.

#include <windows.h>

#include "scan/ScanWorker.h"

namespace testing_support {

class LastEventWait {
public:
    // `receiver` is where the worker will report; signals its taken event.
    explicit LastEventWait(const ScanEventTarget& receiver);

    // True once `worker` is Finishing and waits for the take, before
    // `timeoutMs` has passed; pumps this thread's messages meanwhile when
    // `pump` is set (a receiver that holds what it gets), else only looks.
    bool Reached(const CScanWorker& worker, bool pump, DWORD timeoutMs = 20000) const;

private:
    HANDLE taken_ = nullptr;
};

}  // namespace testing_support
