/*
 * Answers every escape-key query with false, without reading any input.
 */
#include "platform/key_state.h"

namespace sorvinex::platform {

bool escapeKeyDown() noexcept {
    return false;
}

}  // namespace sorvinex::platform
