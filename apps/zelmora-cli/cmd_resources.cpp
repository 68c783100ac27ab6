#include "cli.h"

#include "core/resources.h"

namespace {

using zel::cli::Args;
using zel::cli::Fail;
using zel::cli::JsonObject;

// Where the programs look for their pictures, help and sounds, and which copy of a file they
// take: what a service technician checks when a station shows no help or blank buttons.
int Resources(const Args& args) {
    const auto& p = args.Positional();
    const std::vector<std::string> roots = zel::core::ResourceRoots();
    std::string list = "[";
    for (const std::string& r : roots) {
        if (list.size() > 1) list += ",";
        list += zel::cli::JsonString(r);
    }
    list += "]";
    if (p.empty()) {
        JsonObject().AddRaw("roots", list).Print();
        return 0;
    }
    if (p.size() != 2) return Fail("usage: resources [FOLDER FILE]", {}, zel::cli::kExitUsage);
    const std::string found = zel::core::FindResourceFile(p[0], p[1], roots);
    JsonObject()
        .Add("folder", p[0])
        .Add("file", p[1])
        .Add("found", found)
        .AddRaw("roots", list)
        .Print();
    return found.empty() ? zel::cli::kExitNotFound : 0;
}

const zel::cli::Registration reg("resources", "resources [FOLDER FILE]", Resources);

}  // namespace
