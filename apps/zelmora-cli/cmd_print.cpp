// print-test: prints a trace of samples as strips through the print engine, into a PDF file.

#include "common_options.h"
#include "storedtest.h"

#ifdef ZEL_HAVE_PRINTING_QT

#include "display/testinfo.h"
#include "platform/files.h"
#include "printing/printpage.h"
#include "printing/tracestrips.h"
#include "printing/ui/qtprinter.h"
#include "saccade/draw.h"
#include "video/samplecsv.h"

#include <QGuiApplication>

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The trace to print: a text file of samples, or a stored test's signal with its header,
// summary, title and signal range.
struct Trace {
    std::vector<std::int16_t> samples;
    zel::examination::TestHeader header;
    std::string summary;
    std::string title = "Tracé";
    int range = 3000;
};

int ReadTrace(const zel::cli::Args& args, Trace& t) {
    if (zel::cli::NamesStoredTest(args)) {
        zel::cli::StoredTest stored;
        if (int rc = zel::cli::LoadStoredSignal(args, "samples", stored)) return rc;
        t.samples = stored.Samples();
        t.header = stored.test->header;
        t.summary = stored.test->Summary();
        const zel::examination::TestTypeInfo& info = zel::examination::Info(stored.test->Type());
        t.title = info.traceTitle;
        t.range = info.signalRange;
        return 0;
    }
    auto samplesPath = args.Get("samples");
    if (!samplesPath || samplesPath->empty())
        return zel::cli::Fail(
            "usage: print-test --pdf OUT.pdf --samples FILE.csv [--title T], or the stored test",
            {}, zel::cli::kExitUsage);
    const zel::platform::FileContents file = zel::platform::ReadRegularFile(*samplesPath);
    if (file.result != zel::platform::FileResult::Ok)
        return zel::cli::Fail(*samplesPath + " " + zel::platform::DescribeFileResult(file.result));
    // The eye position by the file's header unless --column names another.
    zel::video::SampleRead read = zel::cli::ReadSampleOption(args, file.data);
    if (!read.error.empty()) return zel::cli::Fail(*samplesPath + " " + read.error);
    if (read.samples.empty()) return zel::cli::Fail("no sample in " + *samplesPath);
    t.samples = std::move(read.samples);
    t.header.sampleCount = static_cast<std::uint32_t>(t.samples.size());
    t.header.signalFlags = zel::examination::kRightEye | zel::examination::kHorizontal;
    t.header.saveTime = static_cast<std::uint32_t>(std::time(nullptr));
    return 0;
}

int LoadSaccades(const zel::cli::Args& args, std::unique_ptr<zel::saccade::SaccadeResults>& out) {
    zel::cli::StoredTest stored;
    if (int rc = zel::cli::LoadStoredTest(args, stored)) return rc;
    zel::examination::Signal signal{};
    if (int rc = zel::cli::SignalOption(args, stored.test->header, signal)) return rc;
    out = std::make_unique<zel::saccade::SaccadeResults>();
    out->signalFlags = zel::cli::SignalFlags(signal);
    out->SetTest(std::move(stored.test));
    if (!zel::saccade::OpenSaccadeResults(*out)) return zel::cli::Fail("cannot read the trace");
    return 0;
}

int PrintTest(const zel::cli::Args& args) {
    auto pdf = args.Get("pdf");
    if (!pdf || pdf->empty())
        return zel::cli::Fail(
            "usage: print-test --pdf OUT.pdf (--samples FILE.csv | --db PATH "
            "--patient U --type T --suffix S)",
            {}, zel::cli::kExitUsage);
    Trace trace;
    if (int rc = ReadTrace(args, trace)) return rc;
    // Tracker units from the strip's centre line to its edge.
    const int range = static_cast<int>(zel::cli::IntOption(args, "range", 1, 65536, trace.range));
    // Degrees per tracker unit: the scale bar of the strips; none without it.
    const float factor =
        static_cast<float>(zel::cli::NumberOption(args, "factor", 1e-6, 1000.0, 0.0));
    const std::vector<std::int16_t>& samples = trace.samples;

    zel::cli::EnsureGuiApplication();
    zel::printing::QtPrintSystem system;
    system.SetForcedPdfPath(*pdf);
    int pages = 0;
    std::string where;
    system.SetNotifier([&](const std::string& path, int n) {
        where = path;
        pages = n;
    });
    zel::printing::PrintServices services{&system, {}};
    if (args.Has("name") || args.Has("first-name") || args.Has("birth") || args.Has("sex")) {
        zel::printing::PatientIdentity id{args.Get("name", ""), args.Get("first-name", ""),
                                          args.Get("birth", ""), args.Get("sex", "")};
        services.patient = [id] { return id; };
    }

    std::string line1 = args.Get("line1", zel::display::DescribeTest(trace.header));
    std::string line2 = args.Get("line2", trace.summary);

    // --results: the examination's print-outs of the stored test, as "Imprimer" of its results
    // dialog prints them.
    std::unique_ptr<zel::saccade::SaccadeResults> results;
    if (args.Has("results")) {
        if (!zel::cli::NamesStoredTest(args) || args.Get("type", "") != "sac")
            zel::cli::RefuseOption("results", "a saccade test (--type sac)", "");
        if (int rc = LoadSaccades(args, results)) return rc;
    }

    zel::printing::PrintPage page(services);
    zel::printing::StartPrintJob(page);
    if (!page.started) return zel::cli::Fail("cannot write " + *pdf, "SYS.PTR.INI.000");
    if (results)
        zel::saccade::PrintSaccades(page, *results, zel::saccade::ReadPrintChoice());
    else
        zel::printing::PrintTraceStrips(page, samples, static_cast<int>(samples.size()), range,
                                        args.Get("title", trace.title), line1, line2, factor);
    const int halfPages = zel::printing::HalfPagesUsed(page);
    zel::printing::EndPrintJob(page);

    zel::cli::JsonObject o;
    o.Add("pdf", where.empty() ? *pdf : where);
    o.Add("samples", static_cast<long long>(samples.size()));
    o.Add("pages", pages);
    o.Add("halfPages", halfPages);
    o.Print();
    return 0;
}

const zel::cli::Registration reg(
    "print-test",
    "print-test --pdf OUT.pdf (--samples FILE.csv [--column N|NAME] | "
    "--db PATH --patient U --type T --suffix S [--signal rh|rv|lh|lv]) "
    "[--title T] [--range R] [--factor DEG] [--line1 T] [--line2 T] "
    "[--name N --first-name F --birth B --sex S] [--results]: a sample CSV's horizontal column "
    "unless --column names another; --results prints a saccade test's result print-outs",
    PrintTest);

}  // namespace

#else

namespace {
int PrintTest(const zel::cli::Args&) {
    return zel::cli::Fail("print-test needs the Qt build of zelmora-cli");
}
const zel::cli::Registration reg("print-test",
                                 "print-test --pdf OUT.pdf --samples FILE.csv [--title T]",
                                 PrintTest);
}  // namespace

#endif
