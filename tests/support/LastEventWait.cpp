#include "support/LastEventWait.h"

#include "support/Pump.h"

namespace testing_support {

LastEventWait::LastEventWait(const ScanEventTarget& receiver) : taken_(receiver.handOver->TakenEvent()) {
    ::SetEvent(taken_);
}

bool LastEventWait::Reached(const CScanWorker& worker, bool pump, DWORD timeoutMs) const {
    const auto reached = [&] {
        return worker.State() == WorkerState::Finishing && ::WaitForSingleObject(taken_, 0) == WAIT_TIMEOUT;
    };
    return pump ? PumpUntil(reached, timeoutMs) : WaitUntil(reached, timeoutMs);
}

}  // namespace testing_support
