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
        const zel::platform::ProfileValue read = zel::platform::ReadProfileValue(p[2], p[3], path);
        // A file that is there but cannot be read is no empty file.
        if (read.file != zel::platform::FileResult::Ok &&
            read.file != zel::platform::FileResult::Missing)
            return Fail("cannot read " + path + ": it " +
                        zel::platform::DescribeFileResult(read.file));
        const bool present = read.value.has_value();
        std::string value = zel::platform::CutToChars(present ? *read.value : def, max);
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
        namespace pf = zel::platform;
        if (!pf::IsValidProfileSection(p[2]))
            return Fail(
                "SECTION cannot be read back from an INI file: it is empty, holds ']' or "
                "a control character, or begins or ends with a blank",
                {}, 2);
        if (!pf::IsValidProfileKey(p[3]))
            return Fail(
                "KEY cannot be read back from an INI file: it is empty, holds '=' or a "
                "control character, begins with ';', '#' or '[', or begins or ends with "
                "a blank",
                {}, 2);
        if (!pf::IsValidProfileValue(p[4])) return Fail("VALUE must not hold a line break", {}, 2);
        const pf::FileResult r = pf::WriteProfileString(p[2], p[3], p[4], path);
        if (r == pf::FileResult::Busy)
            return Fail("cannot write " + path + ": it " + pf::DescribeFileResult(r), {}, 3);
        if (r != pf::FileResult::Ok)
            return Fail("cannot write " + path + ": it " + pf::DescribeFileResult(r));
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
