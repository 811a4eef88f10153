/*
 * Takes the named guard on construction, trying again until a deadline if asked to, and gives it
 * up on destruction.
 */
#include "platform/single_instance.h"

#include <thread>

namespace sorvinex::platform {

SingleInstance::SingleInstance(const std::string& name) {
    tryAcquire(name);
}

SingleInstance::SingleInstance(const std::string& name, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    tryAcquire(name);
    // Unavailability ends the wait at once, as does success.
    while (!acquired_ && !unavailable_ && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        tryAcquire(name);
    }
}

SingleInstance::~SingleInstance() {
    release();
}

}  // namespace sorvinex::platform
