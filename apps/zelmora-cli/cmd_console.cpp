// console: the command console's interpreter without its window. Every flush of its output is
// one JSON line.
#include "cli.h"

#include "console/console.h"
#include "platform/files.h"

namespace {

using zel::cli::Args;
using zel::cli::Fail;

const char* kUsage =
    "console [--batch FILE | COMMAND...]   console commands, separated by ';' as in a batch "
    "file (\"usedevice VIRTUAL; readtop 3 100\"), or those of the batch file FILE as EXEC finds "
    "it";

class CliHost : public zel::console::ConsoleHost {
public:
    void ShowOutput(const std::string& text) override {
        std::string lines = "[";
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find("\r\n", start);
            if (end == std::string::npos) end = text.size();
            if (lines.size() > 1) lines += ",";
            lines += zel::cli::JsonString(text.substr(start, end - start));
            start = end + 2;
        }
        zel::cli::JsonObject().AddRaw("output", lines + "]").Print();
    }
};

int Console(const Args& args) {
    const auto batch = args.Get("batch");
    std::string text;
    for (const std::string& word : args.Positional()) text += (text.empty() ? "" : " ") + word;
    if (batch.has_value() == !text.empty())
        return Fail(std::string("usage: ") + kUsage, {}, zel::cli::kExitUsage);

    CliHost host;
    zel::console::Console console(host);
    if (batch) {
        const std::string path = zel::console::Console::BatchPath(*batch);
        const auto result = console.RunBatchFile(path);
        if (result == zel::platform::FileResult::Ok) return zel::cli::kExitOk;
        return Fail(path + " " + zel::platform::DescribeFileResult(result), {},
                    result == zel::platform::FileResult::Missing ? zel::cli::kExitNotFound
                                                                 : zel::cli::kExitFailed);
    }
    for (const std::string& command : zel::console::Console::SplitCommands(text)) {
        if (console.StopRequested()) break;  // END
        console.ExecuteCommand(command);
    }
    return zel::cli::kExitOk;
}

const zel::cli::Registration reg("console", kUsage, Console);

}  // namespace
