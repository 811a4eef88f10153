/*
 * Tells whether Escape is held down now, from the high bit.
 */
#include <windows.h>

#include "platform/key_state.h"

namespace sorvinex::platform {

bool escapeKeyDown() noexcept {
    return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
}

}  // namespace sorvinex::platform
