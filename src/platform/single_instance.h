#pragma once
// Single-instance guard: a named system object held for the life of the process.
#include <chrono>
#include <string>

namespace sorvinex::platform {

class SingleInstance {
public:
    // Tries to become the holder of `name`. Never blocks.
    explicit SingleInstance(const std::string& name);
    // The same, trying again for up to `patience` while another holder still has the name:
    // for a copy started by the holder, which frees the name while it ends.
    SingleInstance(const std::string& name, std::chrono::milliseconds patience);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when the object could not be created or another process already holds it.
    bool acquired() const { return acquired_; }
    // Frees the name for the next start; safe to call twice.
    void release();

private:
    void tryAcquire(const std::string& name);

    bool acquired_ = false;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace sorvinex::platform
