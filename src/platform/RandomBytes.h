#pragma once
// Random bytes from the system's generator (CNG, BCryptGenRandom), fit for
// keys. Nothing here generates them itself.

#include <cstddef>
#include <string>

namespace platform {

// `count` random bytes; false (and `bytes` untouched) when the system gave none.
bool RandomBytes(std::size_t count, std::string& bytes);

}  // namespace platform
