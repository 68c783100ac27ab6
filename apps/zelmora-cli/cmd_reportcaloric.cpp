// report --exam caloric: the result pages of one caloric day printed to a PDF file, as its
// results dialog prints them.
#include "common_options.h"
#include "storedtest.h"

#ifdef ZEL_HAVE_PRINTING_QT

#include "caloric/day.h"
#include "caloric/report.h"
#include "core/config.h"
#include "patients/database.h"
#include "printing/printpage.h"
#include "printing/ui/qtprinter.h"

namespace {

using zel::cli::Args;
using zel::cli::Fail;
namespace ex = zel::examination;
namespace cal = zel::caloric;

// The patient of the page header, from the database record.
zel::printing::PatientIdentity Identity(const std::string& db, const std::string& unique) {
    std::vector<zel::patients::Patient> all;
    if (zel::patients::ReadAllRecords(db, all) != zel::patients::FileStatus::Ok) return {};
    for (const auto& p : all)
        if (p.record.Unique() == unique)
            return {p.record.Name(), p.record.FirstName(), p.record.Birth(), p.record.Sex()};
    return {};
}

int ReportOneDay(const Args& args) {
    const auto pdf = args.Get("pdf");
    const std::string exam = zel::cli::ChoiceOption(args, "exam", {"caloric"}, "");
    if (!pdf || pdf->empty() || exam.empty())
        return Fail("usage: report --pdf OUT.pdf --db PATH --patient U --exam caloric [--day D]",
                    {}, zel::cli::kExitUsage);
    ex::TestLocation where;
    if (int rc = zel::cli::PatientOption(args, where)) return rc;
    std::optional<cal::CalendarDay> day;
    if (auto text = args.Get("day")) {
        day = cal::ParseDay(*text);
        if (!day) zel::cli::RefuseOption("day", "a day YYYY-MM-DD", *text);
    }
    cal::CaloricAnalysis a;
    cal::CalendarDay opened;
    if (!cal::OpenCaloricDay(a, where, day, &opened))
        return Fail("no caloric test of " + where.unique, {}, zel::cli::kExitNotFound);

    zel::cli::EnsureGuiApplication();
    zel::printing::QtPrintSystem system;
    system.SetForcedPdfPath(*pdf);
    int pages = 0;
    std::string written;
    system.SetNotifier([&](const std::string& path, int n) {
        written = path;
        pages = n;
    });
    const zel::printing::PatientIdentity id = Identity(
        args.Get("db", zel::core::ReadStringKey("DATABASE", "current", "", 99,
                                                zel::core::ConfigPath(zel::core::kMainConfigFile))),
        where.unique);
    zel::printing::PrintServices services{&system, [id] { return id; }};
    zel::printing::PrintPage page(services);
    zel::printing::StartPrintJob(page);
    if (!page.started) return Fail("cannot write " + *pdf, "SYS.PTR.INI.000");
    cal::PrintCaloricResults(a, page);
    const int halfPages = zel::printing::HalfPagesUsed(page);
    zel::printing::EndPrintJob(page);
    zel::cli::JsonObject()
        .Add("pdf", written.empty() ? *pdf : written)
        .Add("exam", exam)
        .Add("day", cal::DayText(opened))
        .Add("pages", pages)
        .Add("halfPages", halfPages)
        .Print();
    return 0;
}

}  // namespace

namespace zel::cli {
int ReportCaloricDay(const Args& args) {
    return ReportOneDay(args);
}
}  // namespace zel::cli

#endif
