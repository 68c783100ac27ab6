#include "core/commandids.h"

#include <utility>

namespace zel::core {
namespace {

constexpr std::pair<std::string_view, std::uint32_t> kNames[] = {
#define ZEL_COMMAND_NAME(name, id) {#name, id},
    ZEL_COMMAND_IDENTIFIERS(ZEL_COMMAND_NAME)
#undef ZEL_COMMAND_NAME
};

}  // namespace

std::string_view CommandName(std::uint32_t id) {
    for (const auto& [name, value] : kNames)
        if (value == id) return name;
    return {};
}

std::optional<std::uint32_t> CommandByName(std::string_view name) {
    for (const auto& [n, value] : kNames)
        if (n == name) return value;
    return std::nullopt;
}

}  // namespace zel::core
