// A patient file printed into a real PDF file through Qt: its title and one bookmark per
// examination, read back with our reader and with poppler-utils; and zelmora-cli report.
#include "common/runprogram.h"
#include "examination/fixture.h"
#include "printing/patientfile.h"
#include "printing/pdfoutline.h"
#include "printing/ui/qtprinter.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace zel::printing {
namespace {

using examination::TestType;
using examination::testing::kMonday12March2001Noon;
using examination::testing::kUnique;

QGuiApplication& App() {
    static int argc = 1;
    static char name[] = "patientfile_pdf_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class PatientFilePdf : public examination::testing::ExaminationTest {
protected:
    void SetUp() override {
        App();
        ExaminationTest::SetUp();
    }
    void SaveOne(TestType type, std::uint32_t irrigation = 0) {
        auto d = examination::CreateTestDescriptor(type, m_where);
        if (auto* c = dynamic_cast<examination::CaloricTest*>(d.get()))
            c->block.irrigation = irrigation;
        ASSERT_EQ(Save(*d, 10), examination::TestFileStatus::Ok);
    }
};

// A stand-in print-out: two half pages per test, so that the examinations spread over pages.
std::string StandIn(PrintPage& page, const ChosenTests& c) {
    for (const auto& t : c.tests)
        for (int half = 0; half < 2; ++half) {
            NextHalfPage(page);
            PrintTitleBlock(page,
                            std::string(PatientFileTypeName(c.type)) + " " + t->header.SuffixChar(),
                            "", "");
        }
    return {};
}

TEST_F(PatientFilePdf, TitleAndOneBookmarkPerExamination) {
    SaveOne(TestType::Saccade);
    SaveOne(TestType::Pendular);
    SaveOne(TestType::Caloric, examination::kRightWarm);
    QtPrintSystem system;
    const std::string pdf = m_dir.File("file.pdf");
    system.SetForcedPdfPath(pdf);
    system.SetNotifier([](const std::string&, int) {});
    PatientFilePrinters printers;
    for (TestType t : kPatientFileOrder) printers.Register(t, StandIn);
    PrintAllHost host;
    host.services = {&system, [] { return PatientIdentity{"Müller", "Hélène", "1/2/1950", "F"}; }};
    host.printers = &printers;
    host.clock = [] { return std::time_t{kMonday12March2001Noon}; };
    const PatientFileResult r = RunPrintAll(host, m_where, PrintAllKeys{});
    ASSERT_TRUE(r.outlineError.empty()) << r.outlineError;
    EXPECT_EQ(r.pages, 3);

    PdfOutlineView v;
    ASSERT_TRUE(ReadPdfOutline(ReadAll(pdf), v));
    EXPECT_EQ(v.title, "MÜLLER Hélène - 12/03/2001");
    EXPECT_EQ(v.pages, 3);
    ASSERT_EQ(v.bookmarks.size(), 3u);
    EXPECT_EQ(v.bookmarks[0].title, "Pendulaire");
    EXPECT_EQ(v.bookmarks[0].page, 1);
    EXPECT_EQ(v.bookmarks[1].title, "Calorique");
    EXPECT_EQ(v.bookmarks[1].page, 2);
    EXPECT_EQ(v.bookmarks[2].title, "Saccade");
    EXPECT_EQ(v.bookmarks[2].page, 3);

    if (testing::RunCommand("command -v pdfinfo >/dev/null && echo y").out != "y\n")
        GTEST_SKIP() << "poppler-utils missing";
    // Another reader follows the updated cross-reference table without repairing it.
    const auto info = testing::RunCommand("pdfinfo '" + pdf + "' 2>&1");
    EXPECT_NE(info.out.find(" MÜLLER Hélène - 12/03/2001\n"), std::string::npos) << info.out;
    EXPECT_EQ(info.out.find("Error"), std::string::npos) << info.out;
    const auto xml =
        testing::RunCommand("pdftohtml -xml -stdout -i -q '" + pdf + "' 2>&1 | grep '<item'");
    EXPECT_NE(xml.out.find("page=\"2\">Calorique</item>"), std::string::npos) << xml.out;
    EXPECT_NE(xml.out.find("page=\"3\">Saccade</item>"), std::string::npos) << xml.out;
}

// zelmora-cli report on a database: the options, and without any examination's print-out on
// this build every type with tests is told as not printed.
class ReportCli : public examination::testing::ExaminationTest {
protected:
    void SetUp() override {
        ExaminationTest::SetUp();
        const std::string db = m_dir.File("p.bdm");
        const auto created =
            Cli("patients create --name Dupont --first-name Jean --db '" + db + "'");
        ASSERT_EQ(created.status, 0);
        const std::size_t at = created.out.find("\"unique\":\"");
        ASSERT_NE(at, std::string::npos) << created.out;
        m_unique = created.out.substr(at + 10, 15);
        m_where = examination::LocationInDatabase(db, m_unique);
    }
    testing::ProgramResult Cli(const std::string& args) const {
        return testing::RunCli("--config-dir '" + m_dir.Path() + "' " + args);
    }
    std::string Report(const std::string& more) const {
        return "report --pdf '" + m_dir.File("out.pdf") + "' --db '" + m_dir.File("p.bdm") +
               "' --patient " + m_unique + more;
    }
    std::string m_unique;
};

TEST_F(ReportCli, OptionsAndExits) {
    EXPECT_EQ(Cli(Report(" --exams caloric,gaze")).status, 2);
    EXPECT_EQ(Cli("report --db '" + m_dir.File("p.bdm") + "' --patient " + m_unique).status, 2);
    EXPECT_EQ(
        Cli("report --pdf x.pdf --db '" + m_dir.File("p.bdm") + "' --patient " + kUnique).status,
        4);
    // Nothing recorded: nothing to print, no file.
    EXPECT_EQ(Cli(Report("")).status, 4);
    EXPECT_FALSE(std::ifstream(m_dir.File("out.pdf")).good());

    auto d = examination::CreateTestDescriptor(TestType::Pursuit, m_where);
    ASSERT_EQ(Save(*d, 10), examination::TestFileStatus::Ok);
    const auto r = Cli(Report(" --exams pursuit,saccade"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(R"("sections":[{"exam":"pursuit","tests":1,"page":0,"failure":)"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(Cli(Report(" --exams saccade")).status, 4);  // a type without tests is skipped
}

}  // namespace
}  // namespace zel::printing
