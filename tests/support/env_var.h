/*
 * The constructor saves the old value and the destructor puts it back through setEnv, so objects
 * for one name must end in reverse order.
 */
#pragma once
// Sets an environment variable for one test and restores it afterwards.
#include <cstdlib>
#include <optional>
#include <string>

namespace sorvinex::test {

inline void setEnv(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    // An empty string removes the variable here, just as nullopt does.
    _putenv_s(name.c_str(), value ? value->c_str() : "");
#else
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
#endif
}

class EnvVar {
public:
    EnvVar(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        // Copied before setEnv can invalidate the pointer; null leaves old_ empty, so the
        // destructor unsets the variable.
        if (const char* old = std::getenv(name_.c_str()))
            old_ = old;
        setEnv(name_, value);
    }
    ~EnvVar() { setEnv(name_, old_); }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace sorvinex::test
