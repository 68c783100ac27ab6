// detect: nystagmus beats of a signal given as text, one sample a line.
#include "common_options.h"
#include "storedtest.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/textfields.h"
#include "examination/zonefile.h"
#include "nystagmus/detect.h"
#include "nystagmus/measures.h"
#include "nystagmus/tolerance.h"
#include "platform/files.h"
#include "video/samplecsv.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zel::cli::Args;
using zel::cli::Fail;
using zel::cli::JsonObject;
namespace nys = zel::nystagmus;

using zel::cli::ParseInteger;
using zel::cli::ZoneSet;
using zel::core::TextFields;
using zel::core::TrimBlanks;

ZoneSet FromList(const zel::examination::ZoneList& list) {
    ZoneSet z;
    z.starts.assign(list.start, list.start + list.count);
    z.ends.assign(list.end, list.end + list.count);
    return z;
}

// --set KEY=VALUE with the keys of [TOLERANCE]; r in hundredths as in the file.
bool ApplySetting(const std::string& kv, nys::ToleranceSettings& s, std::string& error) {
    const std::size_t eq = kv.find('=');
    std::int32_t v = 0;
    if (eq == std::string::npos || !ParseInteger(std::string_view(kv).substr(eq + 1), v)) {
        error = "--set wants KEY=INTEGER: " + kv;
        return false;
    }
    if (nys::SetToleranceKey(s, std::string_view(kv).substr(0, eq), v)) return true;
    error = "unknown tolerance key " + kv.substr(0, eq) + " (";
    for (const nys::ToleranceKey& k : nys::kToleranceKeys)
        error += std::string(k.key) + (&k == std::end(nys::kToleranceKeys) - 1 ? ")" : ", ");
    return false;
}

// The signal to analyse: a text file, or a stored test's signal with its zones and factor.
struct Input {
    std::vector<std::int16_t> samples;
    std::optional<ZoneSet> storedZones;
    float storedFactor = 0.0f;
};

int ReadInput(const Args& args, Input& in) {
    const std::optional<std::string> input = args.Get("input");
    if (zel::cli::NamesStoredTest(args)) {
        zel::cli::StoredTest t;
        if (int rc = zel::cli::LoadStoredSignal(args, "input", t)) return rc;
        in.samples = t.Samples();
        in.storedFactor = zel::examination::CalibrationFactorOf(t.test->header, t.signal);
        const std::string path = zel::examination::TestFilePath(
            *t.test, zel::examination::ZoneFileOf(t.signal), t.test->header.SuffixChar());
        if (!path.empty() && zel::platform::FileExists(path)) {
            zel::examination::ZoneList z;
            zel::examination::ReadZoneFile(z, path);
            in.storedZones = FromList(z);
        }
        return 0;
    }
    if (!input || input->empty())
        return Fail("usage: detect --input FILE [options], or the stored test", {},
                    zel::cli::kExitUsage);
    std::string error;
    const zel::platform::FileContents file = zel::platform::ReadRegularFile(*input);
    if (file.result != zel::platform::FileResult::Ok)
        return Fail(*input + " " + zel::platform::DescribeFileResult(file.result));
    // The eye position by the file's header unless --column names another.
    zel::video::SampleRead read = zel::cli::ReadSampleOption(args, file.data);
    if (!read.error.empty()) return Fail(*input + " " + read.error);
    in.samples = std::move(read.samples);
    return 0;
}

int Detect(const Args& args) {
    Input in;
    if (int rc = ReadInput(args, in)) return rc;
    const std::vector<std::int16_t>& samples = in.samples;
    std::string error;

    nys::ToleranceSettings settings;
    nys::LoadToleranceSettings(settings);
    for (const std::string& kv : args.All("set"))
        if (!ApplySetting(kv, settings, error)) return Fail(error, {}, zel::cli::kExitUsage);

    // Everything the measures need is checked before the work starts.
    const bool measure = args.Has("measure");
    std::int32_t from = 0, to = 0;
    float factor = 0.0f;
    std::int32_t unit = 30;
    if (measure) {
        int window[2];
        if (!zel::cli::ParseInts(args.Get("measure", ""), window, 2) || window[0] < 0 ||
            window[0] > window[1])
            zel::cli::RefuseOption("measure", "FROM,TO sample indices with 0 <= FROM <= TO",
                                   args.Get("measure", ""));
        from = window[0];
        to = window[1];
        // Degrees per tracker unit, held in single precision; a stored test's own calibration
        // unless told otherwise.
        if (!args.Has("factor") && in.storedFactor == 0.0f)
            return Fail("--measure needs --factor F (degrees per tracker unit)", {},
                        zel::cli::kExitUsage);
        factor = args.Has("factor")
                     ? static_cast<float>(zel::cli::NumberOption(args, "factor", -1e6, 1e6, 0.0))
                     : in.storedFactor;
        unit = static_cast<std::int32_t>(zel::cli::IntOption(args, "unit", 1, 86400, 30));
    }
    int sign = 0;
    if (args.Has("direction"))
        sign = std::stoi(zel::cli::ChoiceOption(args, "direction", {"1", "-1"}, "1"));
    const auto excludeBefore =
        static_cast<std::int32_t>(zel::cli::IntOption(args, "exclude-before", 0, INT32_MAX, 0));

    nys::NystagmusList list;
    const auto n = static_cast<std::int32_t>(samples.size());
    nys::DetectNystagmus(samples.data(), n, list, settings);
    // A list that overflowed holds the first beats only: whatever follows is told as partial,
    // and the command fails with the system's report.
    const bool partial = zel::cli::WasReported("SYS.NYS.OVR.000");

    ZoneSet zones;
    if (const auto zf = args.Get("zones")) {
        std::optional<ZoneSet> z = zel::cli::ReadZones(*zf, error);
        if (!z) return Fail(error);
        zones = *z;
    } else if (in.storedZones) {
        zones = *in.storedZones;  // the test's own compute zones
    } else if (measure) {
        zones.starts = {0};  // the whole recording is the compute zone
        zones.ends = {n};
    }
    if (args.Has("zones") || in.storedZones || measure) {
        nys::MarkZoneBeats(list, {zones.starts.data(), zones.ends.data(),
                                  static_cast<std::int32_t>(zones.starts.size()), 1000});
    }
    if (args.Has("isolated")) nys::MarkIsolatedBeats(list);
    if (sign != 0) nys::MarkWrongDirection(list, sign);
    if (args.Has("exclude-before")) nys::ExcludeBefore(list, excludeBefore);

    for (int i = 0; i < list.count; ++i) {
        const nys::NystagmusBeat b = list.Beat(i);
        JsonObject()
            .Add("start", b.start)
            .Add("startValue", b.startValue)
            .Add("end", b.end)
            .Add("endValue", b.endValue)
            .Add("slope", static_cast<double>(b.slope))
            .Add("flags", b.flags)
            .Print();
    }
    if (partial)
        JsonObject()
            .Add("error",
                 "the beat list is full: the beats and measures cover the start of the "
                 "recording only")
            .Add("code", "SYS.NYS.OVR.000")
            .Add("partial", true)
            .Add("beats", list.count)
            .Print();
    if (!measure) return partial ? zel::cli::kExitFailed : zel::cli::kExitOk;

    const nys::WindowMeasures m = nys::MeasureWindow(list, from, to, factor, unit);
    JsonObject()
        .Add("from", from)
        .Add("to", to)
        .Add("factor", static_cast<double>(factor))
        .Add("beats", m.beats)
        .Add("velocity", m.velocity)
        .Add("amplitude", m.amplitude)
        .Add("frequency", static_cast<double>(m.frequency))
        .Add("unit", unit)
        .Add("partial", partial)
        .Print();
    return partial ? zel::cli::kExitFailed : zel::cli::kExitOk;
}

const zel::cli::Registration reg(
    "detect",
    "detect --input FILE [--column K|NAME] | --db PATH --patient U --type T --suffix S "
    "[--signal rh|rv|lh|lv]   [--set KEY=V ...] [--zones FILE] [--isolated] "
    "[--direction 1|-1] [--exclude-before P] [--measure FROM,TO --factor F [--unit S]]: a "
    "sample CSV's horizontal column (or a one-column file) unless --column names another",
    Detect);

}  // namespace

namespace zel::cli {

std::optional<ZoneSet> ReadZones(const std::string& path, std::string& error) {
    std::optional<std::string> data = zel::platform::ReadWholeFile(path);
    if (!data) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    ZoneSet z;
    auto endsWith = [&](const char* ext) {
        const std::size_t n = std::strlen(ext);
        return path.size() >= n && path.compare(path.size() - n, n, ext) == 0;
    };
    if (endsWith(".csv") || endsWith(".txt")) {
        std::istringstream in(*data);
        std::string line;
        int lineNo = 0;
        while (std::getline(in, line)) {
            ++lineNo;
            std::string_view l = TrimBlanks(line);
            if (l.empty() || l.front() == '#') continue;
            std::vector<std::string_view> f = TextFields(l);
            std::int32_t a = 0, b = 0;
            if (f.size() < 2 || !ParseInteger(f[0], a) || !ParseInteger(f[1], b)) {
                error = path + " line " + std::to_string(lineNo) + ": not a start,end pair";
                return std::nullopt;
            }
            z.starts.push_back(a);
            z.ends.push_back(b);
        }
        return z;
    }
    zel::examination::ZoneList list;
    zel::examination::DecodeZoneFile(*data, list);
    return FromList(list);
}

}  // namespace zel::cli
