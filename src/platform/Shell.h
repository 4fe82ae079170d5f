#pragma once
// Opening web pages in the user's browser. The one place that knows how: the
// About box links, the Help button and every other caller go through
// OpenWebPage.

#include <string>

namespace platform {

// Opens `address` with the shell's "open" verb. When the shell can't, starts
// the program registered for ".htm" pages with the address (see
// HtmFallbackCommand). The platform's result code: above 32 is success; when
// the fallback can't be built, the shell's own code. `showCommand` is an SW_
// value (5 = SW_SHOW).
int OpenWebPage(const std::string& address, int showCommand = 5);

// The command line that starts the ".htm" program with `address`, read from
// HKEY_CLASSES_ROOT\.htm and its type's shell\open\command. False, with
// `command` untouched, when either key or its default value can't be read.
bool HtmFallbackCommand(const std::string& address, std::string& command);

// `commandLine` cut at the first "%1" in double quotes, else at the first
// %1 (kept whole when it has neither), followed by one blank and `address`.
std::string BuildFallbackCommand(const std::string& commandLine, const std::string& address);

}  // namespace platform
