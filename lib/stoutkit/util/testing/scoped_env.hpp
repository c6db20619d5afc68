#pragma once

// For tests: changes an environment variable for the guard's lifetime and puts back what
// was there before (its value, or its absence). Header only; any test may include it.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace stoutkit { namespace util { namespace testing {

class scoped_env
{
public:
    // Remembers the variable; it is restored when the guard goes.
    explicit scoped_env(std::string name) : name_(std::move(name))
    {
        if (const char* old = std::getenv(name_.c_str())) {
            old_ = old;
        }
    }

    // Remembers the variable, then sets it (or, with std::nullopt, removes it).
    scoped_env(std::string name, const std::optional<std::string>& value)
        : scoped_env(std::move(name))
    {
        set(value);
    }

    ~scoped_env() { set(old_); }

    scoped_env(const scoped_env&) = delete;
    scoped_env& operator=(const scoped_env&) = delete;

    void set(const std::optional<std::string>& value) const
    {
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

}}}  // namespace stoutkit::util::testing
