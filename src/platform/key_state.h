#pragma once
// The state of keys as the system sees it, readable from any thread.

namespace sorvinex::platform {

// True while the Escape key is held down. POSIX desktops do not let a worker thread read
// the keyboard: always false there, and Esc reaches the program through its window.
bool escapeKeyDown() noexcept;

}  // namespace sorvinex::platform
