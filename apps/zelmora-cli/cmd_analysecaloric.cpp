// analyse caloric: every figure of the caloric report of one day, from the analysis the result
// windows and the print-outs show.
#include "common_options.h"
#include "storedtest.h"

#include "caloric/day.h"
#include "caloric/defaults.h"
#include "caloric/indices.h"
#include "examination/lifecycle.h"
#include "examination/testfiles.h"

#include <cmath>

namespace zel::cli {
namespace {

namespace ex = zel::examination;
namespace cal = zel::caloric;

// A figure of the report with its text: null where it cannot be told.
std::string Figure(const std::optional<float>& v, const std::string& text) {
    JsonObject o;
    if (v && std::isfinite(*v))
        o.Add("value", static_cast<double>(*v));
    else
        o.AddRaw("value", "null");
    return o.Add("text", text).Str();
}

std::string Irrigation(const cal::CaloricAnalysis& a, const cal::CaloricFigures& f, int i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const ex::CaloricTest& t = *a.tests[k];
    std::string line = ex::OpenListLine(t);
    JsonObject o;
    o.Add("irrigation", cal::IrrigationCode(i))
        .Add("name", cal::IrrigationName(i))
        .Add("suffix", std::string(1, t.header.SuffixChar()))
        .Add("samples", a.SampleCount(i))
        .Add("description", line)
        .Add("factor", static_cast<double>(a.factor[k]))
        .Add("inverted", a.inverted[k])
        .Add("beats", a.beats[k].count)
        .Add("culmination_found", a.culminationFound[k])
        .Add("culmination_time", a.culminationTime[k])
        .Add("culmination_velocity", static_cast<double>(a.culminationVelocity[k]))
        .Add("culmination_frequency", a.culminationFrequency[k])
        .Add("culmination_amplitude", static_cast<double>(a.culminationAmplitude[k]))
        .Add("culmination_count", a.culminationCount[k]);
    if (f.latency[k])
        o.Add("latency", *f.latency[k]);
    else
        o.AddRaw("latency", "null");
    o.Add("fixation_velocity", static_cast<double>(a.fixationVelocity[k]))
        .Add("fixation_frequency", static_cast<double>(a.fixationFrequency[k]))
        .Add("fixation_amplitude", static_cast<double>(a.fixationAmplitude[k]))
        .Add("fixation_index", a.fixationIndex[k])
        .Add("fixation_count", a.fixationCount[k])
        .Add("reference_from_culmination", a.referenceFromCulmination[k]);
    return o.Str();
}

int AnalyseCaloric(const Args& args) {
    ex::TestLocation where;
    if (int rc = PatientOption(args, where)) return rc;
    std::optional<cal::CalendarDay> day;
    if (auto text = args.Get("day")) {
        day = cal::ParseDay(*text);
        if (!day) RefuseOption("day", "a day YYYY-MM-DD", *text);
    }
    std::optional<std::int32_t> halfWidth;
    if (args.Has("window")) {
        const long long s = IntOption(args, "window", 2, 600, 30);
        if (s % 2)
            RefuseOption("window", "an even number of seconds, 2 to 600", args.Get("window", ""));
        halfWidth = static_cast<std::int32_t>(s * 25);
    }
    cal::CaloricAnalysis a;
    cal::CalendarDay opened;
    if (!cal::OpenCaloricDay(a, where, day, &opened))
        return Fail("no caloric test of " + where.unique +
                        (day ? " on " + cal::DayText(*day) : std::string()),
                    {}, kExitNotFound);
    if (halfWidth) cal::SetCulminationWindow(a, *halfWidth);
    if (auto suffix = args.Get("spontaneous")) {
        if (suffix->size() != 1 || ex::SuffixIndex((*suffix)[0]) < 0)
            RefuseOption("spontaneous", "a suffix 0 to 9 or A to Z", *suffix);
        ex::SpontaneousTest s(where);
        const ex::TestFileStatus st = ex::FindTestBySuffix(s, (*suffix)[0]);
        if (st != ex::TestFileStatus::Ok) return TestFileFail(st, "spo test " + *suffix);
        if (s.block.resultState == 0)
            return Fail("spo test " + *suffix + " holds no results", {}, kExitFailed);
        a.spontaneousOn = true;
        a.spontaneous = {s.block.amplitude, s.block.frequency, s.block.velocity, s.block.beatCount,
                         (*suffix)[0]};
    }

    const cal::CaloricFigures f = cal::CaloricIndices(a);
    std::string irrigations = "[";
    for (int i = 0; i < cal::kIrrigations; ++i) {
        if (!a.Present(i)) continue;
        if (irrigations.size() > 1) irrigations += ",";
        irrigations += Irrigation(a, f, i);
    }
    irrigations += "]";
    const auto reflectivity = [](float sum, bool classed) {
        JsonObject o;
        o.Add("value", static_cast<double>(sum));
        if (classed) o.Add("class", cal::ReflectivityClass(sum));
        return o.Str();
    };
    JsonObject out;
    out.Add("patient", where.unique)
        .Add("day", cal::DayText(opened))
        .Add("signal", SignalName(*cal::AnalysedSignal(a.signalFlags)))
        .Add("window_seconds", 2 * a.halfWidth / 50)
        .Add("frequency_unit", a.frequencyUnit)
        .Add("mean_factor", static_cast<double>(a.meanFactor))
        .AddRaw("irrigations", irrigations)
        .AddRaw("reflectivity_f", JsonObject()
                                      .AddRaw("right", reflectivity(f.reflectivityRightF, true))
                                      .AddRaw("left", reflectivity(f.reflectivityLeftF, true))
                                      .Str())
        .AddRaw("reflectivity_v", JsonObject()
                                      .AddRaw("right", reflectivity(f.reflectivityRightV, false))
                                      .AddRaw("left", reflectivity(f.reflectivityLeftV, false))
                                      .Str())
        .AddRaw("asymmetry_f", Figure(f.asymmetryF, cal::AsymmetryText(f.asymmetryF)))
        .AddRaw("asymmetry_v", Figure(f.asymmetryV, cal::AsymmetryText(f.asymmetryV)))
        .AddRaw("preponderance_f",
                Figure(f.preponderanceF, cal::PreponderanceText(f.preponderanceF)))
        .AddRaw("preponderance_v",
                Figure(f.preponderanceV, cal::PreponderanceText(f.preponderanceV)))
        .AddRaw("thermal_v", Figure(f.thermalV, cal::ThermalText(f.thermalV)));
    if (a.spontaneousOn)
        out.AddRaw("spontaneous",
                   JsonObject()
                       .Add("suffix", std::string(1, static_cast<char>(a.spontaneous.suffix)))
                       .Add("amplitude", static_cast<double>(a.spontaneous.amplitude))
                       .Add("frequency", static_cast<double>(a.spontaneous.frequency))
                       .Add("velocity", static_cast<double>(a.spontaneous.velocity))
                       .Add("count", a.spontaneous.count)
                       .Str());
    out.Print();
    return kExitOk;
}

}  // namespace

int AnalyseCaloricCommand(const Args& args) {
    return AnalyseCaloric(args);
}

}  // namespace zel::cli
