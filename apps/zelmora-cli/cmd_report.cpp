// report: a patient file as one PDF, through the print-all job of the workstation.

#include "cli.h"
#include "common_options.h"
#include "storedtest.h"

#ifdef ZEL_HAVE_PRINTING_QT

#include "caloric/patientfileprint.h"
#include "core/config.h"
#include "patients/database.h"
#include "printing/patientfile.h"
#include "printing/ui/qtprinter.h"

#include <QGuiApplication>

#include <ctime>
#include <memory>
#include <sstream>

namespace {

namespace pr = zel::printing;
using zel::examination::TestType;

// --exams caloric,spontaneous,...; by default the [PRINTER] keys "Imprimer Dossier" stored.
pr::PrintAllKeys ExamsOption(const zel::cli::Args& args) {
    if (!args.Has("exams"))
        return pr::ReadPrintAllKeys(zel::core::ConfigPath(zel::core::kMainConfigFile));
    pr::PrintAllKeys keys;
    for (TestType t : pr::kPatientFileOrder) keys.Select(t, false);
    std::stringstream list(args.Get("exams", ""));
    std::string word;
    while (std::getline(list, word, ',')) {
        bool known = false;
        for (TestType t : pr::kPatientFileOrder)
            if (word == pr::PrintAllKeyName(t)) {
                keys.Select(t, true);
                known = true;
            }
        if (!known)
            throw zel::cli::UsageError(
                "--exams: '" + word +
                "' is not caloric, spontaneous, pendular, saccade or pursuit");
    }
    return keys;
}

pr::PatientIdentity Identity(const std::string& db, const std::string& unique) {
    std::vector<zel::patients::Patient> all;
    zel::patients::ReadAllRecords(db, all);
    for (const zel::patients::Patient& p : all)
        if (p.record.Unique() == unique)
            return {p.record.Name(), p.record.FirstName(), p.record.Birth(), p.record.Sex()};
    return {};
}

// The examinations' print-outs of a patient file; each examination adds its line.
void RegisterFilePrints(pr::PatientFilePrinters& printers) {
    zel::caloric::RegisterPatientFilePrint(printers);
}

int Report(const zel::cli::Args& args) {
    if (args.Has("exam")) return zel::cli::ReportCaloricDay(args);
    const auto pdf = args.Get("pdf");
    if (!pdf || pdf->empty())
        return zel::cli::Fail("usage: report --pdf OUT.pdf --db PATH --patient U [--exams ...]", {},
                              zel::cli::kExitUsage);
    zel::examination::TestLocation where;
    if (int rc = zel::cli::PatientOption(args, where)) return rc;
    const pr::PrintAllKeys keys = ExamsOption(args);
    std::string db = args.Get("db", "");
    if (db.empty())
        db = zel::core::ReadStringKey("DATABASE", "current", "", 99,
                                      zel::core::ConfigPath(zel::core::kMainConfigFile));
    const pr::PatientIdentity patient = Identity(db, where.unique);

    zel::cli::EnsureGuiApplication();
    pr::QtPrintSystem system;
    system.SetForcedPdfPath(*pdf);
    system.SetNotifier([](const std::string&, int) {});
    pr::PatientFilePrinters printers;
    RegisterFilePrints(printers);
    pr::PrintAllHost host;
    host.services = {&system, [patient] { return patient; }};
    host.printers = &printers;
    const std::time_t now = std::time(nullptr);
    host.clock = [now] { return now; };
    const pr::PatientFileResult r = pr::RunPrintAll(host, where, keys);
    if (!r.started) return zel::cli::Fail("cannot write " + *pdf, "SYS.PTR.INI.000");

    std::string sections = "[";
    for (const pr::PrintedSection& s : r.sections) {
        zel::cli::JsonObject o;
        o.Add("exam", pr::PrintAllKeyName(s.type));
        o.Add("tests", s.tests);
        o.Add("page", s.firstPage);
        if (!s.failure.empty()) o.Add("failure", s.failure);
        sections += (sections.size() > 1 ? "," : "") + o.Str();
    }
    sections += "]";
    zel::cli::JsonObject o;
    o.Add("pdf", r.pages > 0 ? r.destination : std::string());
    o.Add("pages", r.pages);
    o.Add("title", r.pages > 0 ? pr::PatientFileTitle(patient, now) : std::string());
    o.AddRaw("sections", sections);
    if (!r.outlineError.empty()) o.Add("outlineError", r.outlineError);
    o.Print();
    if (r.Failures() > 0)
        return zel::cli::Fail(std::to_string(r.Failures()) +
                              " examination(s) could not be printed; the other pages were");
    if (!r.outlineError.empty()) return zel::cli::Fail("bookmarks not added: " + r.outlineError);
    if (r.pages == 0)
        return zel::cli::Fail("no test to print: no file written", {}, zel::cli::kExitNotFound);
    return 0;
}

const zel::cli::Registration reg(
    "report",
    "report --pdf OUT.pdf --db PATH --patient U "
    "[--exams caloric,spontaneous,pendular,saccade,pursuit]: the most recent test of each "
    "examination (by default those of [PRINTER]) as one PDF, with its title and bookmarks\n  "
    "report --pdf OUT.pdf --db PATH --patient U --exam caloric [--day YYYY-MM-DD]: the result "
    "pages of the [CALORIC] print set of one day, the day of the last caloric test by default",
    Report);

}  // namespace

#else

namespace {
int Report(const zel::cli::Args&) {
    return zel::cli::Fail("report needs the Qt build of zelmora-cli");
}
const zel::cli::Registration reg("report", "report --pdf OUT.pdf --db PATH --patient U", Report);
}  // namespace

#endif
