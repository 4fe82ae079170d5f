#pragma once
// Owner for WinINet handles (sessions from InternetOpenA, requests from
// InternetOpenUrlA); each is closed exactly once by InternetCloseHandle.

#include <windows.h>
#include <wininet.h>

#include "platform/UniqueHandle.h"

namespace platform {

struct InternetHandleTraits {
    using Handle = HINTERNET;
    static Handle Empty() { return nullptr; }
    static void Close(Handle handle) { ::InternetCloseHandle(handle); }
};

using UniqueInternet = UniqueHandle<InternetHandleTraits>;

}  // namespace platform
