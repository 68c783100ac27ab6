#include "spontaneous/positions.h"

#include "core/config.h"
#include "core/errors.h"
#include "examination/lifecycle.h"

#include <cctype>
#include <optional>

namespace zel::spontaneous {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

std::string ConfigFile(const std::string& path, const char* name) {
    return path.empty() ? core::ConfigPath(name) : path;
}

}  // namespace

std::vector<std::string> ParsePositionList(std::string_view list) {
    std::vector<std::string> out{kFirstPosition};
    if (list.empty()) list = kDefaultPositionList;
    std::size_t from = 0;
    while (from <= list.size()) {
        std::size_t comma = list.find(',', from);
        if (comma == std::string_view::npos) comma = list.size();
        std::string_view name = list.substr(from, comma - from);
        while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
            name.remove_prefix(1);
        // A list ending in a comma offers no empty position.
        if (!name.empty()) out.emplace_back(name);
        from = comma + 1;
    }
    if (out.size() == 1) out.emplace_back(kDefaultPositionList);
    return out;
}

std::vector<std::string> ReadPositionList(const std::string& path) {
    return ParsePositionList(core::ReadStringKey("POSITION", "list", kDefaultPositionList,
                                                 kPositionListChars,
                                                 ConfigFile(path, "zelposition.cfg")));
}

int FindPositionEntry(const std::vector<std::string>& entries, std::string_view current) {
    const int n = static_cast<int>(entries.size());
    for (int k = 1; k <= n; ++k) {
        const int i = k % n;
        if (StartsWithNoCase(entries[static_cast<std::size_t>(i)], current)) return i;
    }
    return -1;
}

std::uint32_t NoResultsFlag(std::string_view position) {
    return position.find('*') == std::string_view::npos ? 1u : 0u;
}

void SetPosition(examination::SpontaneousBlock& block, std::string_view position) {
    examination::SetFieldText(block.position, sizeof block.position, position);
    block.noResults = NoResultsFlag(PositionOf(block));
}

std::string PositionOf(const examination::SpontaneousBlock& block) {
    return examination::FieldText(block.position, sizeof block.position);
}

void ApplySpontaneousDefaults(examination::SpontaneousTest& test, const std::string& path) {
    const std::string cfg = ConfigFile(path, "zelmora.cfg");
    const std::string device =
        core::ReadStringKey("SPONTANEOUS", "default_calibration", "device_0", 59, cfg);
    // Here the device name is compared without regard to case.
    std::string lower = device;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (const std::optional<int> d = examination::ParseDefaultDevice(lower))
        test.calibrationDevice = *d;
    std::string position = core::ReadStringKey("SPONTANEOUS", "default_position", core::kAbsent,
                                               kDefaultPositionChars, cfg);
    if (position == core::kAbsent) {
        core::ReportError(4, 63, "SPO.DEF.POS.000");
        position = kFirstPosition;
    }
    SetPosition(test.block, position);
}

}  // namespace zel::spontaneous
