#pragma once
// An environment variable set for one scope (and inherited by the child
// processes started meanwhile); the old state is put back at its end.

#include <string>

namespace testing_support {

class ScopedEnvironment {
public:
    // A null `value` removes the variable for the scope.
    ScopedEnvironment(const char* name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::string oldValue_;
    bool hadValue_ = false;
};

}  // namespace testing_support
