// analyse EXAMINATION: the figures of an examination's results as JSON.
#include "common_options.h"

namespace {

int Analyse(const zel::cli::Args& args) {
    const auto& words = args.Positional();
    if (words.size() == 1 && words[0] == "caloric") return zel::cli::AnalyseCaloricCommand(args);
    return zel::cli::Fail("analyse wants an examination: caloric", {}, zel::cli::kExitUsage);
}

const zel::cli::Registration reg(
    "analyse",
    "analyse caloric --db PATH --patient U [--day YYYY-MM-DD] [--window S] "
    "[--spontaneous SUFFIX]: every figure of the caloric report of one day (the day of the last "
    "caloric test by default)",
    Analyse);

}  // namespace
