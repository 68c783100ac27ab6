// analyse spontaneous: the result set of a stored spontaneous test as the result windows show
// it, from the same analysis; analyse pursuit is in cmd_pursuit.cpp.
#include "common_options.h"
#include "storedtest.h"

#include "core/config.h"
#include "examination/testtypes.h"
#include "nystagmus/tolerance.h"
#include "results/resultset.h"
#include "spontaneous/analysis.h"
#include "spontaneous/positions.h"

namespace {

using zel::cli::Args;
using zel::cli::Fail;
using zel::cli::JsonObject;
namespace ex = zel::examination;
namespace spo = zel::spontaneous;

std::string Direction(const spo::DirectionResult& d) {
    return JsonObject()
        .Add("count", d.count)
        .Add("amplitude", static_cast<double>(d.amplitude))
        .Add("velocity", static_cast<double>(d.velocity))
        .Add("frequency", static_cast<double>(d.frequency))
        .Str();
}

std::uint32_t FlagsOf(ex::Signal s) {
    const bool right = s == ex::Signal::RightH || s == ex::Signal::RightV;
    const bool horizontal = s == ex::Signal::RightH || s == ex::Signal::LeftH;
    return (right ? ex::kRightEye : ex::kLeftEye) | (horizontal ? ex::kHorizontal : ex::kVertical);
}

int Spontaneous(const Args& args) {
    ex::TestLocation where;
    if (int rc = zel::cli::PatientOption(args, where)) return rc;
    const std::string suffix = args.Get("suffix", "");
    if (suffix.size() != 1 || ex::SuffixIndex(suffix[0]) < 0)
        return Fail("--suffix wants one character 0 to 9 or A to Z", {}, zel::cli::kExitUsage);
    auto test = std::make_unique<ex::SpontaneousTest>(where);
    const ex::TestFileStatus st = ex::FindTestBySuffix(*test, suffix[0]);
    if (st != ex::TestFileStatus::Ok) return zel::cli::TestFileFail(st, "spo test " + suffix);
    ex::Signal signal{};
    if (int rc = zel::cli::SignalOption(args, test->header, signal)) return rc;

    spo::SpontaneousResults r;
    r.signalFlags = FlagsOf(signal);
    r.slot = 0;
    r.SetTest(std::move(test));
    if (!zel::results::LoadResultSet(r)) return Fail("cannot read the trace of spo test " + suffix);
    if (const auto file = args.Get("zones")) {
        std::string error;
        const std::optional<zel::cli::ZoneSet> z = zel::cli::ReadZones(*file, error);
        if (!z) return Fail(error);
        r.zones = {};
        for (std::size_t i = 0; i < z->starts.size() && i < ex::kMaxZones; ++i)
            ex::AddZone(r.zones, z->starts[i], z->ends[i]);
    }
    zel::nystagmus::ToleranceSettings settings;
    zel::nystagmus::LoadToleranceSettings(settings);
    spo::AnalyseSpontaneous(r, settings);

    std::string zones = "[";
    for (int i = 0; i < r.zones.count; ++i)
        zones += (i ? "," : "") + std::string("[") + std::to_string(r.zones.start[i]) + "," +
                 std::to_string(r.zones.end[i]) + "]";
    zones += "]";
    JsonObject()
        .Add("suffix", suffix)
        .Add("position", spo::PositionOf(r.Test()->block))
        .Add("signal", zel::cli::SignalName(signal))
        .Add("samples", r.sampleCount)
        .Add("factor", static_cast<double>(r.factor))
        .AddRaw("zones", zones)
        .Add("beats", r.beats.count)
        .AddRaw("right", Direction(r.right))
        .AddRaw("left", Direction(r.left))
        .Add("summary", spo::SpontaneousSummary(*r.Test()))
        .Print();
    return zel::cli::kExitOk;
}

int Analyse(const Args& args) {
    const auto& words = args.Positional();
    if (words.size() == 1 && words[0] == "pursuit") return zel::cli::AnalysePursuit(args);
    if (words.size() != 1 || words[0] != "spontaneous")
        return Fail("analyse wants an examination: spontaneous or pursuit", {},
                    zel::cli::kExitUsage);
    return Spontaneous(args);
}

const zel::cli::Registration reg(
    "analyse",
    "analyse spontaneous --db PATH --patient U --suffix S [--signal rh|rv|lh|lv] [--zones FILE]\n"
    "  analyse pursuit --db PATH --patient U --suffix S [--signal rh|rv|lh|lv] [--gain-factor G]: "
    "the gains by direction of the target (left: positive target velocity, in %), mean eye "
    "velocities, maximum target velocity, and desaccadedGain, our gain without catch-up "
    "saccades (eye over target velocity, a ratio)",
    Analyse);

}  // namespace
