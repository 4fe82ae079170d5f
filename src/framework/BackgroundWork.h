#pragma once
// Long work of a window command, done without freezing the window: the work
// runs on a thread of its own while the window thread keeps handling its
// messages, so every window keeps painting and answering the system.

#include <windows.h>

#include <functional>

// Runs `work` on a new thread and handles this thread's messages until it has
// returned; `owner` (when not null) is disabled meanwhile, as under a modal
// dialog, so that the user starts nothing else with it. Messages already
// waiting are handled before the wait starts. A quit message that comes
// meanwhile is posted again afterwards. When no thread can be started, `work`
// runs on this thread. `work` must not touch windows.
void RunWhileResponsive(HWND owner, const std::function<void()>& work);
