#include <windows.h>

#include "platform/single_instance.h"

namespace sorvinex::platform {

void SingleInstance::tryAcquire(const std::string& name) {
    unavailable_ = false;
    HANDLE h = CreateMutexA(nullptr, TRUE, name.c_str());
    const DWORD error = GetLastError();
    if (h == nullptr) {
        // Access denied: the mutex exists, made by a process of higher rights (an elevated
        // instance). Any other failure leaves the program without a guard.
        unavailable_ = error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED;
        return;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        // Keeping a handle to someone else's mutex would keep its name alive after they quit.
        CloseHandle(h);
        return;
    }
    handle_ = h;
    acquired_ = true;
}

void SingleInstance::release() {
    if (handle_ != nullptr)
        CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    acquired_ = false;
}

}  // namespace sorvinex::platform
