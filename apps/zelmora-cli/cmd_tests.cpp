// tests list: the patient's stored tests, their header entries and parameter blocks.
#include "cli.h"
#include "storedtest.h"

#include "display/testinfo.h"
#include "examination/testfiles.h"

#include <variant>

namespace {

using zel::cli::Args;
using zel::cli::Fail;
using zel::cli::JsonObject;
namespace ex = zel::examination;

constexpr const char* kUsage = "tests list --db PATH --patient U [--type cab|cal|spo|rot|sac|pur]";

std::string CalibrationSuffix(const std::uint8_t s[2]) {
    return s[0] ? std::string(1, static_cast<char>(s[0])) : std::string();
}

JsonObject Describe(const ex::TestDescriptor& d) {
    const ex::TestHeader& h = d.header;
    JsonObject block;
    for (const ex::BlockField& f : d.BlockFields()) {
        if (const auto* i = std::get_if<std::int64_t>(&f.value))
            block.Add(f.name, static_cast<long long>(*i));
        else if (const auto* x = std::get_if<double>(&f.value))
            block.Add(f.name, *x);
        else
            block.Add(f.name, std::get<std::string>(f.value));
    }
    JsonObject o;
    o.Add("type", ex::Info(d.Type()).code)
        .Add("suffix", std::string(1, h.SuffixChar()))
        .Add("offset", static_cast<long long>(d.entryOffset))
        .Add("samples", static_cast<long long>(h.sampleCount))
        .Add("signalFlags", static_cast<long long>(h.signalFlags))
        .Add("systemType", static_cast<long long>(h.systemType))
        .Add("samplingRate", static_cast<long long>(h.samplingRate))
        .Add("calibLeftH", CalibrationSuffix(h.calibLeftH))
        .Add("calibRightH", CalibrationSuffix(h.calibRightH))
        .Add("calibLeftV", CalibrationSuffix(h.calibLeftV))
        .Add("calibRightV", CalibrationSuffix(h.calibRightV))
        .Add("factorLeftH", static_cast<double>(h.factorLeftH))
        .Add("factorLeftV", static_cast<double>(h.factorLeftV))
        .Add("factorRightH", static_cast<double>(h.factorRightH))
        .Add("factorRightV", static_cast<double>(h.factorRightV))
        .Add("saveTime", static_cast<long long>(h.saveTime))
        .Add("description", zel::display::DescribeTest(h) + " " + d.Summary())
        .AddRaw("block", block.Str());
    return o;
}

int Tests(const Args& args) {
    const auto& p = args.Positional();
    if (p.size() != 1 || p[0] != "list")
        return Fail(std::string("usage: ") + kUsage, {}, zel::cli::kExitUsage);
    ex::TestLocation where;
    if (int rc = zel::cli::PatientOption(args, where)) return rc;
    std::vector<ex::TestType> types(std::begin(ex::kAllTestTypes), std::end(ex::kAllTestTypes));
    if (args.Has("type")) {
        ex::TestType t{};
        if (int rc = zel::cli::TypeOption(args, t)) return rc;
        types = {t};
    }
    for (ex::TestType t : types) {
        ex::TestFileStatus st = ex::TestFileStatus::Ok;
        const auto tests = ex::ListTests(t, where, &st);
        // A type never recorded has no header file: it lists nothing.
        if (st == ex::TestFileStatus::Busy)
            return zel::cli::TestFileFail(st, ex::TestFilePath(where, ex::Info(t).header));
        for (const auto& d : tests) Describe(*d).Print();
    }
    return 0;
}

const zel::cli::Registration reg("tests", kUsage, Tests);

}  // namespace
