#include "common_options.h"

#include "core/config.h"
#include "patients/compaction.h"
#include "patients/database.h"
#include "patients/export.h"

#include <cstdlib>
#include <ctime>
#include <iostream>

namespace {

using zel::cli::Args;
using zel::cli::Fail;
using zel::cli::JsonObject;
using zel::cli::PatientFileFail;
namespace pat = zel::patients;

constexpr const char* kUsage =
    "patients list [--sorted] | create --name N --first-name F [--sex S] [--birth D] | "
    "show UNIQUE | modify UNIQUE [--name N] [--first-name F] [--sex S] [--birth D] | "
    "delete UNIQUE | compact | export UNIQUE... --to PATH.bdm   [--db PATH] [--now SECONDS]";

JsonObject Describe(const pat::Patient& p) {
    const pat::PatientRecord& r = p.record;
    JsonObject o;
    o.Add("position", static_cast<long long>(p.position))
        .Add("index", static_cast<long long>(p.position / pat::kRecordSize))
        .Add("unique", r.Unique())
        .Add("name", r.Name())
        .Add("first_name", r.FirstName())
        .Add("birth", r.Birth())
        .Add("sex", r.Sex())
        .Add("state", r.state)
        .Add("created", static_cast<long long>(r.created))
        .Add("modified", static_cast<long long>(r.modified))
        .Add("line", pat::ListLine(r));
    return o;
}

// Texts go into the record and the creation log as given: a control character would forge a
// line of the log, so it is refused rather than dropped.
int CheckFields(const Args& args) {
    for (const char* option : {"name", "first-name", "sex", "birth"}) {
        if (auto v = args.Get(option); v && pat::HasControlCharacters(*v))
            return Fail(std::string("--") + option +
                            " must not hold control characters (line breaks, tabs)",
                        {}, 2);
    }
    return 0;
}

void ApplyFields(const Args& args, pat::PatientRecord& r) {
    if (auto v = args.Get("name")) r.SetName(pat::ToCapitals(*v));
    if (auto v = args.Get("first-name")) r.SetFirstName(*v);
    if (auto v = args.Get("sex")) r.SetSex(*v);
    if (auto v = args.Get("birth")) r.SetBirth(*v);
}

class CompactPrinter : public pat::CompactionObserver {
public:
    void Deleting(const std::string& path) override { JsonObject().Add("deleting", path).Print(); }
    void DeleteFailed(const std::string& path, bool first) override {
        failed = true;
        JsonObject()
            .Add("error", "La fonction DeleteFile a échoué lors du compactage de la db.")
            .Add("code", first ? "PAT.COM.DEL.000" : "PAT.COM.DEL.001")
            .Add("path", path)
            .Print();
    }
    bool failed = false;  // the command fails once the rest is done
};

class ExportPrinter : public pat::ExportObserver {
public:
    void PatientExported(const std::string& line) override {
        JsonObject().Add("exported", line).Print();
    }
    void FileCopied(const std::string& from, const std::string& to, int) override {
        JsonObject().Add("copied", from).Add("to", to).Print();
    }
    void CopyFailed(const std::string& from, const std::string& to, bool first) override {
        failed = true;
        JsonObject()
            .Add("error", "La fonction CopyFile a échoué.")
            .Add("code", first ? "PAT.EXP.CPY.000" : "PAT.EXP.CPY.001")
            .Add("from", from)
            .Add("to", to)
            .Print();
    }
    bool failed = false;
};

int Patients(const Args& args) {
    const auto& p = args.Positional();
    if (p.empty()) return Fail(std::string("usage: ") + kUsage, {}, 2);
    std::string dbPath = args.Get("db", "");
    if (dbPath.empty())
        dbPath = zel::core::ReadStringKey("DATABASE", "current", "", 99,
                                          zel::core::ConfigPath(zel::core::kMainConfigFile));
    if (dbPath.empty()) return Fail("no database: give --db PATH or set [DATABASE] current", {}, 2);
    const pat::DatabaseLocation db = pat::SplitDatabasePath(dbPath);
    const std::string& cmd = p[0];
    if (int rc = CheckFields(args)) return rc;
    // A fixed time stamp makes the files reproducible.
    const auto now = static_cast<std::time_t>(zel::cli::IntOption(
        args, "now", 0, 0xFFFFFFFFLL, static_cast<long long>(std::time(nullptr))));

    if (cmd == "list" && p.size() == 1) {
        std::vector<pat::Patient> all;
        pat::FileStatus st = pat::ReadAllRecords(db.path, all);
        if (st != pat::FileStatus::Ok) return PatientFileFail(st, db.path);
        if (args.Has("sorted")) {
            std::vector<pat::ListEntry> lines = pat::ListLines(all);
            pat::SortList(lines);
            for (const pat::ListEntry& e : lines)
                Describe(all[e.position / pat::kRecordSize]).Print();
        } else {
            for (const pat::Patient& pt : all) Describe(pt).Print();
        }
        return 0;
    }
    if (cmd == "create" && p.size() == 1) {
        if (!args.Has("name") || !args.Has("first-name"))
            return Fail("usage: patients create --name N --first-name F [--sex S] [--birth D]", {},
                        2);
        pat::Patient pt;
        pt.record.SetSex("-");
        ApplyFields(args, pt.record);
        pat::FileStatus st = pat::AppendNewRecord(db, pt, now);
        if (st != pat::FileStatus::Ok) return PatientFileFail(st, db.path);
        Describe(pt).Print();
        return 0;
    }
    if (cmd == "show" && p.size() == 2) {
        pat::Patient pt;
        pat::FileStatus st = pat::FindPatient(db.path, p[1], pt);
        if (st != pat::FileStatus::Ok) return PatientFileFail(st, db.path);
        Describe(pt).Print();
        return 0;
    }
    // Modify and delete find the patient and write it under one lock, every record of its name.
    if (cmd == "modify" && p.size() == 2) {
        pat::Patient pt;
        pat::FileStatus st = pat::UpdatePatient(
            db.path, p[1], [&args](pat::PatientRecord& r) { ApplyFields(args, r); }, now, &pt);
        if (st != pat::FileStatus::Ok) return PatientFileFail(st, db.path);
        Describe(pt).Print();
        return 0;
    }
    if (cmd == "delete" && p.size() == 2) {
        pat::Patient pt;
        pat::FileStatus st = pat::UpdatePatient(
            db.path, p[1], [](pat::PatientRecord& r) { r.state = pat::kStateDeleted; }, now, &pt);
        if (st != pat::FileStatus::Ok) return PatientFileFail(st, db.path);
        Describe(pt).Print();
        return 0;
    }
    if (cmd == "compact" && p.size() == 1) {
        CompactPrinter printer;
        pat::CompactionResult r = pat::CompactDatabase(db, printer, now);
        if (r.status != pat::FileStatus::Ok) return PatientFileFail(r.status, db.path);
        JsonObject().Add("removed", r.removed).Print();
        return printer.failed ? zel::cli::kExitFailed : zel::cli::kExitOk;
    }
    if (cmd == "export" && p.size() >= 2) {
        std::string to = args.Get("to", "");
        if (to.empty()) return Fail("usage: patients export UNIQUE... --to PATH.bdm", {}, 2);
        ExportPrinter printer;
        for (std::size_t i = 1; i < p.size(); ++i) {
            pat::FileStatus st = pat::ExportPatient(db, p[i], to, printer, now);
            if (st == pat::FileStatus::SameFile) return PatientFileFail(st, to);
            if (st == pat::FileStatus::NotFound)
                return PatientFileFail(st, db.path + " (" + p[i] + ")");
            if (st != pat::FileStatus::Ok) return PatientFileFail(st, db.path + " or " + to);
        }
        return printer.failed ? zel::cli::kExitFailed : zel::cli::kExitOk;
    }
    return Fail(std::string("usage: ") + kUsage, {}, 2);
}

const zel::cli::Registration reg("patients", kUsage, Patients);

}  // namespace
