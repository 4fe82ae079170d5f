#pragma once
// Waiting in window tests: pump this thread's messages until a condition
// holds or the time is up. Never sleeps blind.

#include <windows.h>

#include <functional>

namespace testing_support {

// True when `done` held before `timeoutMs` passed.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 20000);

// Handles every message already queued for this thread (paints included).
void PumpPending();

// The same wait without handling messages, for a thread that must not take
// its messages (what is queued there is part of the test) or has none to
// take (another process or thread does the work): looks every `pollMs`.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs = 20000, DWORD pollMs = 10);

// The barrier behind a request that must change nothing: handles every
// message posted to this thread (to any of its windows) before the call,
// and what handling them posts in turn is left for later. Posted messages are
// handled in the order they were posted, so a marker posted now comes after
// all of them: pumps until it arrives. False when it did not come in time.
bool PumpPostedSoFar(DWORD timeoutMs = 20000);

}  // namespace testing_support
