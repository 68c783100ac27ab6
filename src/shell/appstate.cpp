#include "shell/appstate.h"

namespace zel::shell {

std::atomic<std::uint64_t>& AppState() {
    static std::atomic<std::uint64_t> state{0};
    return state;
}

}  // namespace zel::shell
