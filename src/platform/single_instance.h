#pragma once
// Single-instance guard: a named system object held for the life of the process. On POSIX a
// locked file in a folder only the user can write: $XDG_RUNTIME_DIR when it is the user's
// own with mode 0700, else the program's folder of its own below the per-user folder.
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

    // True while this process holds the name.
    bool acquired() const { return acquired_; }
    // True when no guard could be made at all (no folder of the user's own for the lock, the
    // system refused the object): then nobody can tell whether another instance runs.
    bool unavailable() const { return unavailable_; }
    // Frees the name for the next start; safe to call twice.
    void release();

private:
    void tryAcquire(const std::string& name);

    bool acquired_ = false;
    bool unavailable_ = false;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace sorvinex::platform
