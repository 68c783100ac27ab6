#include "core/appstate.h"

namespace zel::core {

std::atomic<std::uint64_t>& AppState() {
    static std::atomic<std::uint64_t> state{0};
    return state;
}

}  // namespace zel::core
