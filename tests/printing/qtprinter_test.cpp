#include "printing/ui/qtprinter.h"
#include "core/config.h"
#include "core/errors.h"
#include "printing/printpage.h"
#include "printing/tracestrips.h"

#include "common/runprogram.h"
#include "common/tempdir.h"

#include <QGuiApplication>
#include <QPrinterInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace zel::printing {
namespace {

bool HavePoppler() {
    return testing::RunCommand("command -v pdftotext >/dev/null && echo y").out == "y\n";
}

int PdfPages(const std::string& pdf) {
    auto r = testing::RunCommand("pdfinfo '" + pdf + "' 2>/dev/null | sed -n 's/^Pages: *//p'");
    return r.out.empty() ? -1 : std::stoi(r.out);
}

std::string PdfText(const std::string& pdf, int page) {
    std::string p = std::to_string(page);
    return testing::RunCommand("pdftotext -f " + p + " -l " + p + " '" + pdf + "' - 2>/dev/null")
        .out;
}

std::vector<std::int16_t> Wave(int n) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(1500 + 800 * std::sin(i / 30.0));
    return s;
}

class QtPrinting : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QGuiApplication::instance()) {
            static int argc = 1;
            static char name[] = "printing_qt_tests";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
    }
    void SetUp() override {
        core::SetConfigDirectory(m_dir.Path());
        core::SetErrorPresenter(&m_errors);
        m_system.SetNotifier([this](const std::string& path, int pages) {
            m_told = path;
            m_toldPages = pages;
        });
    }
    void TearDown() override { core::SetErrorPresenter(nullptr); }

    testing::TempDir m_dir;
    core::RecordingPresenter m_errors;
    QtPrintSystem m_system;
    std::function<PatientIdentity()> m_patient = [] {
        return PatientIdentity{"Durand", "Éloïse", "05/06/1971", "Féminin"};
    };
    std::string m_told;
    int m_toldPages = 0;
};

TEST_F(QtPrinting, ThreeResultsMakeATwoPagePdfWithHeadersAndTitles) {
    if (!HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
    const std::string pdf = m_dir.File("out/three.pdf");
    m_system.SetForcedPdfPath(pdf);
    auto signal = Wave(1800);
    {
        PrintPage page(&m_system, m_patient);
        StartPrintJob(page);
        ASSERT_TRUE(page.started);
        EXPECT_GT(page.pageHeight, 6000);  // A4 at 600 dpi within 5 mm margins
        for (const char* title : {"Résultats saccade - Tracé", "Résultats poursuite - Tracé",
                                  "Résultats pendulaire/rotatoire - Tracé"})
            PrintTraceStrips(page, signal, 1800, 3000, title, "Droit Horiz   Lun 12 Mar 2001 ",
                             " [Horiz] [seq]");
        EndPrintJob(page);
    }
    EXPECT_TRUE(m_errors.Reports().empty());
    EXPECT_EQ(m_told, std::filesystem::absolute(pdf).string());
    EXPECT_EQ(m_toldPages, 2);
    EXPECT_EQ(PdfPages(pdf), 2);
    std::string p1 = PdfText(pdf, 1), p2 = PdfText(pdf, 2);
    for (const char* t : {"KESTOVA Zelmora Version 4.1", "Page 1", "DURAND Éloïse,",
                          "05/06/1971, Féminin", "Résultats saccade - Tracé",
                          "Résultats poursuite - Tracé", "Droit Horiz", "[Horiz] [seq]"})
        EXPECT_NE(p1.find(t), std::string::npos) << t << "\n" << p1;
    EXPECT_EQ(p1.find("Page 2"), std::string::npos);
    for (const char* t :
         {"KESTOVA Zelmora Version 4.1", "Page 2", "Résultats pendulaire/rotatoire - Tracé"})
        EXPECT_NE(p2.find(t), std::string::npos) << t << "\n" << p2;
}

TEST_F(QtPrinting, TracesReachThePaper) {
    if (!HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
    const std::string pdf = m_dir.File("trace.pdf");
    m_system.SetForcedPdfPath(pdf);
    auto signal = Wave(2500);
    {
        PrintPage page(&m_system, m_patient);
        StartPrintJob(page);
        PrintTraceStrips(page, signal, 2500, 3000, "Résultats spontané - Tracé", "a", "b");
        EndPrintJob(page);
    }
    ASSERT_EQ(PdfPages(pdf), 1);
    // Rendered small and grey-scale: dark pixels in the upper graph zone (between the title
    // blocks) and in the lower one prove the strips are drawn.
    std::string pgm = m_dir.File("trace");
    testing::RunCommand("pdftoppm -r 50 -gray '" + pdf + "' '" + pgm + "'");
    std::string file;
    for (auto& e : std::filesystem::directory_iterator(m_dir.Path()))
        if (e.path().extension() == ".pgm") file = e.path().string();
    ASSERT_FALSE(file.empty());
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxv = 0;
    in >> magic >> w >> h >> maxv;
    in.get();
    std::vector<unsigned char> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size()));
    auto darkRows = [&](double from, double to) {
        int rows = 0;
        for (int y = static_cast<int>(from * h); y < static_cast<int>(to * h); ++y) {
            int dark = 0;
            for (int x = 0; x < w; ++x)
                dark += px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                           static_cast<std::size_t>(x)] < 224;
            rows += dark > 0;
        }
        return rows;
    };
    EXPECT_GT(darkRows(0.17, 0.53), h / 10);  // two strips in the upper graph
    EXPECT_GT(darkRows(0.62, 0.98), h / 20);  // one strip of 500 in the lower graph
}

TEST_F(QtPrinting, PdfSettingWritesToTheConfiguredDirectory) {
    std::string dir = m_dir.File("reports");
    m_dir.Write("zelmora.cfg", "[PRINTER]\noutput=pdf\npdfdir=" + dir + "\n");
    {
        PrintPage page(&m_system, m_patient);
        StartPrintJob(page);
        NextHalfPage(page);
        PrintTitleBlock(page, "Titre", "un", "deux");
        EndPrintJob(page);
    }
    ASSERT_FALSE(m_told.empty());
    EXPECT_EQ(std::filesystem::path(m_told).parent_path(), std::filesystem::path(dir));
    EXPECT_EQ(std::filesystem::path(m_told).filename().string().rfind("Zelmora-", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(m_told));
    std::string second = QtPrintSystem::NextPdfPath(dir);
    EXPECT_NE(second, m_told);  // never overwrites an earlier print-out
}

TEST_F(QtPrinting, WithoutDefaultPrinterTheJobGoesToPdf) {
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "a default printer exists: it would print";
    std::string dir = m_dir.File("nodefault");
    m_dir.Write("zelmora.cfg", "[PRINTER]\npdfdir=" + dir + "\n");
    {
        PrintPage page(&m_system, m_patient);
        StartPrintJob(page);
        NextHalfPage(page);
        EndPrintJob(page);
    }
    EXPECT_TRUE(m_errors.Reports().empty());
    EXPECT_EQ(std::filesystem::path(m_told).parent_path(), std::filesystem::path(dir));
    EXPECT_EQ(m_toldPages, 1);
}

TEST_F(QtPrinting, AnEmptyJobLeavesNoFile) {
    const std::string pdf = m_dir.File("empty.pdf");
    m_system.SetForcedPdfPath(pdf);
    {
        PrintPage page(&m_system, m_patient);
        StartPrintJob(page);
        EndPrintJob(page);
    }
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_TRUE(m_told.empty());
}

TEST_F(QtPrinting, UnwritableFileIsTheOnlyFailure) {
    m_dir.Write("blocker", "a file where a directory should be");
    m_system.SetForcedPdfPath(m_dir.File("blocker/out.pdf"));
    PrintPage page(&m_system, m_patient);
    StartPrintJob(page);
    EXPECT_FALSE(page.started);
    auto reports = m_errors.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, "SYS.PTR.INI.000");
    NextHalfPage(page);
    EndPrintJob(page);
}

TEST(PrintTestCommand, WritesThePdfOfASampleFile) {
    if (!HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
    testing::TempDir dir;
    std::string csv = "sample\n";
    for (int i = 0; i < 2500; ++i) csv += std::to_string(1500 + (i % 100) * 5) + "\n";
    dir.Write("s.csv", csv);
    std::string pdf = dir.File("cli.pdf");
    auto r = testing::RunCommand(
        "QT_QPA_PLATFORM=offscreen '" + testing::BinaryDir() +
        "/bin/zelmora-cli' print-test --pdf '" + pdf + "' --samples '" + dir.File("s.csv") +
        "' --title 'Résultats spontané - Tracé' --name Martin --first-name Paul 2>/dev/null");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"samples\":2500"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"pages\":1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"halfPages\":2"), std::string::npos) << r.out;
    std::string text = PdfText(pdf, 1);
    EXPECT_NE(text.find("Résultats spontané - Tracé"), std::string::npos) << text;
    EXPECT_NE(text.find("MARTIN Paul"), std::string::npos) << text;
}

TEST(PrintTestCommand, RefusesAMissingSampleFile) {
    testing::TempDir dir;
    auto r = testing::RunCommand("QT_QPA_PLATFORM=offscreen '" + testing::BinaryDir() +
                                 "/bin/zelmora-cli' print-test --pdf '" + dir.File("x.pdf") +
                                 "' --samples '" + dir.File("none.csv") + "' 2>/dev/null");
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.pdf")));
}

}  // namespace
}  // namespace zel::printing
