// analyse spontaneous|saccades: the result set of a stored test as the result windows show it,
// from the same analysis; analyse pursuit is in cmd_pursuit.cpp, analyse caloric in
// cmd_analysecaloric.cpp.
#include "common_options.h"
#include "storedtest.h"

#include "core/config.h"
#include "examination/testtypes.h"
#include "nystagmus/tolerance.h"
#include "results/resultset.h"
#include "saccade/results.h"
#include "spontaneous/analysis.h"
#include "spontaneous/positions.h"

namespace {

using zel::cli::Args;
using zel::cli::Fail;
using zel::cli::JsonObject;
namespace ex = zel::examination;
namespace spo = zel::spontaneous;
namespace sac = zel::saccade;

std::string Direction(const spo::DirectionResult& d) {
    return JsonObject()
        .Add("count", d.count)
        .Add("amplitude", static_cast<double>(d.amplitude))
        .Add("velocity", static_cast<double>(d.velocity))
        .Add("frequency", static_cast<double>(d.frequency))
        .Str();
}

// --zones FILE in place of the stored zones.
int ZonesOption(const Args& args, ex::ZoneList& zones) {
    const auto file = args.Get("zones");
    if (!file) return zel::cli::kExitOk;
    std::string error;
    const std::optional<zel::cli::ZoneSet> z = zel::cli::ReadZones(*file, error);
    if (!z) return Fail(error);
    zones = {};
    for (std::size_t i = 0; i < z->starts.size() && i < ex::kMaxZones; ++i)
        ex::AddZone(zones, z->starts[i], z->ends[i]);
    return zel::cli::kExitOk;
}

// --db, --patient, --suffix and --signal: the stored test of type T and its signal.
template <class T>
int FindStored(const Args& args, const std::string& code, std::unique_ptr<T>& test,
               std::string& suffix, ex::Signal& signal) {
    ex::TestLocation where;
    if (int rc = zel::cli::PatientOption(args, where)) return rc;
    suffix = args.Get("suffix", "");
    if (suffix.size() != 1 || ex::SuffixIndex(suffix[0]) < 0)
        return Fail("--suffix wants one character 0 to 9 or A to Z", {}, zel::cli::kExitUsage);
    test = std::make_unique<T>(where);
    const ex::TestFileStatus st = ex::FindTestBySuffix(*test, suffix[0]);
    if (st != ex::TestFileStatus::Ok) return zel::cli::TestFileFail(st, code + " test " + suffix);
    return zel::cli::SignalOption(args, test->header, signal);
}

std::string ZonesJson(const ex::ZoneList& zones) {
    std::string out = "[";
    for (int i = 0; i < zones.count; ++i)
        out += (i ? "," : "") + std::string("[") + std::to_string(zones.start[i]) + "," +
               std::to_string(zones.end[i]) + "]";
    return out + "]";
}

int Spontaneous(const Args& args) {
    std::unique_ptr<ex::SpontaneousTest> test;
    std::string suffix;
    ex::Signal signal{};
    if (int rc = FindStored(args, "spo", test, suffix, signal)) return rc;

    spo::SpontaneousResults r;
    r.signalFlags = zel::cli::SignalFlags(signal);
    r.slot = 0;
    r.SetTest(std::move(test));
    if (!zel::results::LoadResultSet(r)) return Fail("cannot read the trace of spo test " + suffix);
    if (int rc = ZonesOption(args, r.zones)) return rc;
    zel::nystagmus::ToleranceSettings settings;
    zel::nystagmus::LoadToleranceSettings(settings);
    spo::AnalyseSpontaneous(r, settings);

    JsonObject()
        .Add("suffix", suffix)
        .Add("position", spo::PositionOf(r.Test()->block))
        .Add("signal", zel::cli::SignalName(signal))
        .Add("samples", r.sampleCount)
        .Add("factor", static_cast<double>(r.factor))
        .AddRaw("zones", ZonesJson(r.zones))
        .Add("beats", r.beats.count)
        .AddRaw("right", Direction(r.right))
        .AddRaw("left", Direction(r.left))
        .Add("summary", spo::SpontaneousSummary(*r.Test()))
        .Print();
    return zel::cli::kExitOk;
}

std::string Averages(const sac::SaccadeAverages& a, int d) {
    return JsonObject()
        .Add("count", a.count[d])
        .Add("precision", static_cast<double>(a.precision[d]))
        .Add("latency", static_cast<double>(a.latency[d]))
        .Add("mean_velocity", static_cast<double>(a.meanVelocity[d]))
        .Add("peak_velocity", static_cast<double>(a.peakVelocity[d]))
        .Str();
}

std::string Set(const sac::SaccadeAverages& a) {
    return JsonObject()
        .AddRaw("gauche", Averages(a, sac::kGauche))
        .AddRaw("droite", Averages(a, sac::kDroite))
        .Str();
}

const char* JudgementName(sac::MainSequence m) {
    switch (m) {
        case sac::MainSequence::Normal:
            return "normal";
        case sac::MainSequence::Slow:
            return "slow";
        case sac::MainSequence::Fast:
            return "fast";
        case sac::MainSequence::NotJudged:
            break;
    }
    return "not_judged";
}

int Saccades(const Args& args) {
    using zel::cli::IntOption;
    sac::SaccadeTolerances tol;
    tol.plateau = static_cast<int>(
        IntOption(args, "plateau", sac::kPlateauRange.low, sac::kPlateauRange.high, tol.plateau));
    tol.fastDivisor = static_cast<int>(IntOption(args, "fast-divisor", sac::kFastDivisorRange.low,
                                                 sac::kFastDivisorRange.high, tol.fastDivisor));
    tol.slowDivisor = static_cast<int>(IntOption(args, "slow-divisor", sac::kSlowDivisorRange.low,
                                                 sac::kSlowDivisorRange.high, tol.slowDivisor));
    tol.microWindow = static_cast<int>(IntOption(args, "micro-window", sac::kMicroWindowRange.low,
                                                 sac::kMicroWindowRange.high, tol.microWindow));
    const bool literal =
        zel::cli::ChoiceOption(args, "reading", {"sound", "literal"}, "sound") == "literal";
    std::unique_ptr<ex::SaccadeTest> test;
    std::string suffix;
    ex::Signal signal{};
    if (int rc = FindStored(args, "sac", test, suffix, signal)) return rc;

    sac::SaccadeResults r;
    r.signalFlags = zel::cli::SignalFlags(signal);
    r.slot = 0;
    r.SetTest(std::move(test));
    if (!zel::results::LoadResultSet(r)) return Fail("cannot read the trace of sac test " + suffix);
    sac::LoadSaccadeJumps(r);
    if (int rc = ZonesOption(args, r.zones)) return rc;
    sac::AnalyseWithZones(r.Input(), tol, r.zones, r.analysis,
                          literal ? sac::LiteralReading() : sac::SoundReading());

    const sac::SaccadeAnalysis& an = r.analysis;
    for (int i = 0; i < an.count; ++i) {
        const sac::SaccadeRecord& s = an.records[static_cast<std::size_t>(i)];
        JsonObject()
            .Add("saccade", i)
            .Add("step_time", s.stepTime)
            .Add("target_amplitude", s.targetAmplitude)
            .Add("position_at_step", s.positionAtStep)
            .Add("eye_amplitude", static_cast<double>(s.EyeAmplitude(r.factor)))
            .Add("precision", static_cast<double>(s.precision))
            .Add("peak_velocity", static_cast<double>(s.peakVelocity))
            .Add("mean_velocity", static_cast<double>(s.meanVelocity))
            .Add("latency", s.latency)
            .Add("start", s.start)
            .Add("end", s.end)
            .Add("start_level", s.startLevel)
            .Add("end_level", s.endLevel)
            .Add("second_peak", s.secondPeak)
            .Add("flags", s.flags)
            .Add("valid", s.Valid())
            .Add("taken", s.Taken())
            .Add("towards_centre", s.TowardsCentre())
            .Add("main_sequence",
                 JudgementName(sac::JudgeMainSequence(s.EyeAmplitude(r.factor), s.peakVelocity)))
            .Print();
    }
    JsonObject()
        .Add("suffix", suffix)
        .Add("signal", zel::cli::SignalName(signal))
        .Add("samples", r.sampleCount)
        .Add("factor", static_cast<double>(r.factor))
        .Add("reading", literal ? "literal" : "sound")
        .Add("reference", an.reference)
        .AddRaw("zones", ZonesJson(r.zones))
        .Add("saccades", an.count)
        .AddRaw("toutes", Set(an.all))
        .AddRaw("par_le_centre", Set(an.centre))
        .Add("summary", r.Test()->Summary())
        .Print();
    return zel::cli::kExitOk;
}

int Analyse(const Args& args) {
    const auto& words = args.Positional();
    if (words.size() == 1 && words[0] == "spontaneous") return Spontaneous(args);
    if (words.size() == 1 && (words[0] == "saccades" || words[0] == "saccade"))
        return Saccades(args);
    if (words.size() == 1 && words[0] == "pursuit") return zel::cli::AnalysePursuit(args);
    if (words.size() == 1 && words[0] == "caloric") return zel::cli::AnalyseCaloricCommand(args);
    return Fail("analyse wants an examination: spontaneous, saccades, pursuit or caloric", {},
                zel::cli::kExitUsage);
}

const zel::cli::Registration reg(
    "analyse",
    "analyse spontaneous --db PATH --patient U --suffix S [--signal rh|rv|lh|lv] [--zones FILE]\n"
    "  analyse saccades --db PATH --patient U --suffix S [--signal rh|rv|lh|lv] [--zones FILE] "
    "[--plateau 2-12] [--fast-divisor 2-12] [--slow-divisor 6-25] [--micro-window 8-30] "
    "[--reading sound|literal]: one object a saccade, then the averages\n"
    "  analyse pursuit --db PATH --patient U --suffix S [--signal rh|rv|lh|lv] [--gain-factor G]: "
    "the gains by direction of the target (left: positive target velocity, in %), mean eye "
    "velocities, maximum target velocity, and desaccadedGain, our gain without catch-up "
    "saccades (eye over target velocity, a ratio)\n"
    "  analyse caloric --db PATH --patient U [--day YYYY-MM-DD] [--window S] "
    "[--spontaneous SUFFIX]: every figure of the caloric report of one day (the day of the last "
    "caloric test by default)",
    Analyse);

}  // namespace
