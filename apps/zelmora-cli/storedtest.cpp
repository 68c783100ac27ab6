#include "storedtest.h"

#include "common_options.h"

#include "core/config.h"
#include "core/uniquename.h"
#include "patients/database.h"

#include <algorithm>

namespace zel::cli {

namespace ex = zel::examination;

bool NamesStoredTest(const Args& args) {
    return args.Has("db") || args.Has("patient") || args.Has("type") || args.Has("suffix");
}

int TestFileFail(ex::TestFileStatus st, const std::string& what) {
    switch (st) {
        case ex::TestFileStatus::Ok:
            return kExitOk;
        case ex::TestFileStatus::Busy:
            return Fail(what + " is locked by another process", {}, kExitLocked);
        case ex::TestFileStatus::NotFound:
            return Fail("no " + what, {}, kExitNotFound);
        case ex::TestFileStatus::Full:
        case ex::TestFileStatus::Failed:
            break;
    }
    return Fail("cannot read " + what);
}

int PatientOption(const Args& args, ex::TestLocation& out) {
    std::string db = args.Get("db", "");
    if (db.empty())
        db = core::ReadStringKey("DATABASE", "current", "", 99,
                                 core::ConfigPath(core::kMainConfigFile));
    if (db.empty())
        return Fail("no database: give --db PATH or set [DATABASE] current", {}, kExitUsage);
    const std::string unique = args.Get("patient", "");
    if (!core::IsValidUniqueName(unique))
        return Fail("--patient wants a unique name of 15 capitals A to Z", {}, kExitUsage);
    std::vector<patients::Patient> all;
    const patients::FileStatus st = patients::ReadAllRecords(db, all);
    if (st == patients::FileStatus::Busy)
        return Fail("database file is locked by another process: " + db, {}, kExitLocked);
    if (st != patients::FileStatus::Ok) return Fail("cannot open " + db);
    bool found = false;
    for (const patients::Patient& p : all) found = found || p.record.Unique() == unique;
    if (!found) return Fail("no patient " + unique + " in " + db, {}, kExitNotFound);
    out = ex::LocationInDatabase(db, unique);
    return 0;
}

int TypeOption(const Args& args, ex::TestType& out) {
    std::vector<std::string> codes;
    for (ex::TestType t : ex::kAllTestTypes) codes.push_back(ex::Info(t).code);
    if (!args.Has("type"))
        return Fail("--type is missing (cab, cal, spo, rot, sac or pur)", {}, kExitUsage);
    out = *ex::ParseTestType(ChoiceOption(args, "type", codes, ""));
    return kExitOk;
}

int LoadStoredTest(const Args& args, StoredTest& out) {
    ex::TestLocation where;
    ex::TestType type{};
    if (int rc = PatientOption(args, where)) return rc;
    if (int rc = TypeOption(args, type)) return rc;
    const std::string suffix = args.Get("suffix", "");
    if (suffix.size() != 1 || ex::SuffixIndex(suffix[0]) < 0)
        return Fail("--suffix wants one character 0 to 9 or A to Z", {}, kExitUsage);
    out.test = ex::CreateTestDescriptor(type, where);
    const ex::TestFileStatus st = ex::FindTestBySuffix(*out.test, suffix[0]);
    if (st != ex::TestFileStatus::Ok)
        return TestFileFail(st, std::string(ex::Info(type).code) + " test " + suffix);
    if (!ex::LoadTrace(*out.test, out.trace))
        return Fail("cannot read the trace of " + std::string(ex::Info(type).code) + " test " +
                    suffix);
    return 0;
}

int LoadStoredSignal(const Args& args, const std::string& fileOption, StoredTest& out) {
    if (args.Has(fileOption))
        return Fail("give either --" + fileOption + " FILE or the stored test, not both", {},
                    kExitUsage);
    if (int rc = LoadStoredTest(args, out)) return rc;
    return SignalOption(args, out.test->header, out.signal);
}

const char* SignalName(ex::Signal s) {
    switch (s) {
        case ex::Signal::RightH:
            return "right_h";
        case ex::Signal::RightV:
            return "right_v";
        case ex::Signal::LeftH:
            return "left_h";
        case ex::Signal::LeftV:
            break;
    }
    return "left_v";
}

std::uint32_t SignalFlags(ex::Signal s) {
    const bool right = s == ex::Signal::RightH || s == ex::Signal::RightV;
    const bool horizontal = s == ex::Signal::RightH || s == ex::Signal::LeftH;
    return (right ? ex::kRightEye : ex::kLeftEye) | (horizontal ? ex::kHorizontal : ex::kVertical);
}

int SignalOption(const Args& args, const ex::TestHeader& header, ex::Signal& out) {
    const std::optional<std::string> v = args.Get("signal");
    if (!v) {
        const std::optional<ex::Signal> first = ex::FirstSelectedSignal(header.signalFlags);
        out = first.value_or(ex::Signal::RightH);
        return 0;
    }
    static const std::vector<std::string> kNames = {"rh", "rv", "lh", "lv"};
    const std::string name = ChoiceOption(args, "signal", kNames, "rh");
    const ex::Signal s =
        ex::kAllSignals[std::find(kNames.begin(), kNames.end(), name) - kNames.begin()];
    if (!ex::SignalSelected(header.signalFlags, s))
        RefuseOption("signal", "a signal the test recorded", name);
    out = s;
    return kExitOk;
}

}  // namespace zel::cli
