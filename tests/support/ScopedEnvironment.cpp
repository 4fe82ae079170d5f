#include "support/ScopedEnvironment.h"

#include <windows.h>

namespace testing_support {

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : name_(name) {
    char buffer[1024];
    const DWORD length = ::GetEnvironmentVariableA(name, buffer, sizeof(buffer));
    hadValue_ = length > 0 && length < sizeof(buffer);
    if (hadValue_) oldValue_.assign(buffer, length);
    ::SetEnvironmentVariableA(name, value);
}

ScopedEnvironment::~ScopedEnvironment() {
    ::SetEnvironmentVariableA(name_.c_str(), hadValue_ ? oldValue_.c_str() : nullptr);
}

}  // namespace testing_support
