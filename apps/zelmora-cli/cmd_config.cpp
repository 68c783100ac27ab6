#include "common_options.h"

#include "core/config.h"
#include "platform/files.h"
#include "platform/profile.h"

#include <iostream>

namespace {

using zel::cli::Args;
using zel::cli::Fail;
using zel::cli::JsonObject;

// A bare file name is taken in the configuration directory; a path is used as given.
std::string ResolveFile(const std::string& file) {
    return file.find('/') == std::string::npos ? zel::core::ConfigPath(file) : file;
}

int Config(const Args& args) {
    const auto& p = args.Positional();
    if (p.size() >= 4 && p[0] == "get") {
        const std::string path = ResolveFile(p[1]);
        std::string def = args.Get("default", "");
        // A value is read into a buffer of this many characters, as the workstation's are.
        const auto max = static_cast<std::size_t>(zel::cli::IntOption(args, "max", 1, 65535, 255));
        std::optional<std::string> text = zel::platform::ReadWholeFile(path);
        bool present = text && zel::platform::FindProfileValue(*text, p[2], p[3]).has_value();
        std::string value = zel::platform::GetPrivateProfileString(p[2], p[3], def, max, path);
        JsonObject()
            .Add("file", path)
            .Add("section", p[2])
            .Add("key", p[3])
            .Add("value", value)
            .Add("present", present)
            .Print();
        return 0;
    }
    if (p.size() >= 5 && p[0] == "set") {
        const std::string path = ResolveFile(p[1]);
        if (!zel::platform::WritePrivateProfileString(p[2], p[3], p[4], path))
            return Fail("cannot write " + path);
        JsonObject()
            .Add("file", path)
            .Add("section", p[2])
            .Add("key", p[3])
            .Add("value", p[4])
            .Print();
        return 0;
    }
    if (p.size() == 1 && p[0] == "path") {
        JsonObject()
            .Add("instance", zel::core::InstanceName())
            .Add("directory", zel::core::ConfigDirectory())
            .Print();
        return 0;
    }
    return Fail(
        "usage: config get FILE SECTION KEY [--default D] [--max N] | config set FILE SECTION KEY "
        "VALUE | config path",
        {}, 2);
}

const zel::cli::Registration reg(
    "config",
    "config get FILE SECTION KEY [--default D] [--max N] | set FILE SECTION KEY VALUE | path",
    Config);

}  // namespace
