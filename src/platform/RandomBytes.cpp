#include "platform/RandomBytes.h"

#include <windows.h>
#include <bcrypt.h>

#include <limits>

namespace platform {

bool RandomBytes(std::size_t count, std::string& bytes) {
    if (count > std::numeric_limits<ULONG>::max()) return false;
    std::string random(count, '\0');
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(random.data()), static_cast<ULONG>(count),
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        return false;
    }
    bytes.swap(random);
    return true;
}

}  // namespace platform
