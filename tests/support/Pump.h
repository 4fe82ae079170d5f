#pragma once
// Waiting in window tests: pump this thread's messages until a condition
// holds or the time is up. Never sleeps blind.

#include <windows.h>

#include <functional>

namespace testing_support {

// True when `done` held before `timeoutMs` passed.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000);

// Handles every message already queued for this thread (paints included).
void PumpPending();

}  // namespace testing_support
