#include "storedtest.h"

#include "core/config.h"
#include "patients/database.h"

namespace zel::cli {

namespace ex = zel::examination;

bool NamesStoredTest(const Args& args) {
    return args.Has("db") || args.Has("patient") || args.Has("type") || args.Has("suffix");
}

int TestFileFail(ex::TestFileStatus st, const std::string& what) {
    switch (st) {
        case ex::TestFileStatus::Ok:
            return 0;
        case ex::TestFileStatus::Busy:
            return Fail(what + " is locked by another process", {}, 3);
        case ex::TestFileStatus::NotFound:
            return Fail("no " + what, {}, 4);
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
    if (db.empty()) return Fail("no database: give --db PATH or set [DATABASE] current", {}, 2);
    const std::string unique = args.Get("patient", "");
    if (!patients::IsValidUniqueName(unique))
        return Fail("--patient wants a unique name of 15 capitals A to Z", {}, 2);
    std::vector<patients::Patient> all;
    const patients::FileStatus st = patients::ReadAllRecords(db, all);
    if (st == patients::FileStatus::Busy)
        return Fail("database file is locked by another process: " + db, {}, 3);
    if (st != patients::FileStatus::Ok) return Fail("cannot open " + db);
    bool found = false;
    for (const patients::Patient& p : all) found = found || p.record.Unique() == unique;
    if (!found) return Fail("no patient " + unique + " in " + db, {}, 4);
    out = ex::LocationInDatabase(db, unique);
    return 0;
}

int TypeOption(const Args& args, ex::TestType& out) {
    const std::optional<ex::TestType> t = ex::ParseTestType(args.Get("type", ""));
    if (!t) return Fail("--type wants cab, cal, spo, rot, sac or pur", {}, 2);
    out = *t;
    return 0;
}

int LoadStoredTest(const Args& args, StoredTest& out) {
    ex::TestLocation where;
    ex::TestType type{};
    if (int rc = PatientOption(args, where)) return rc;
    if (int rc = TypeOption(args, type)) return rc;
    const std::string suffix = args.Get("suffix", "");
    if (suffix.size() != 1 || ex::SuffixIndex(suffix[0]) < 0)
        return Fail("--suffix wants one character 0 to 9 or A to Z", {}, 2);
    out.test = ex::CreateTestDescriptor(type, where);
    const ex::TestFileStatus st = ex::FindTestBySuffix(*out.test, suffix[0]);
    if (st != ex::TestFileStatus::Ok)
        return TestFileFail(st, std::string(ex::Info(type).code) + " test " + suffix);
    if (!ex::LoadTrace(*out.test, out.trace))
        return Fail("cannot read the trace of " + std::string(ex::Info(type).code) + " test " +
                    suffix);
    return 0;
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

int SignalOption(const Args& args, const ex::TestHeader& header, ex::Signal& out) {
    const std::optional<std::string> v = args.Get("signal");
    if (!v) {
        const std::optional<ex::Signal> first = ex::FirstSelectedSignal(header.signalFlags);
        out = first.value_or(ex::Signal::RightH);
        return 0;
    }
    static const std::pair<const char*, ex::Signal> kNames[] = {{"rh", ex::Signal::RightH},
                                                                {"rv", ex::Signal::RightV},
                                                                {"lh", ex::Signal::LeftH},
                                                                {"lv", ex::Signal::LeftV}};
    for (const auto& [name, s] : kNames) {
        if (*v != name) continue;
        if (!ex::SignalSelected(header.signalFlags, s))
            return Fail("--signal " + *v + ": the test did not record that signal", {}, 2);
        out = s;
        return 0;
    }
    return Fail("--signal wants rh, rv, lh or lv", {}, 2);
}

}  // namespace zel::cli
