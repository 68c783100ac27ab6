// The choice of a patient file's tests and the print-all job, on small patients written with
// the test-file library and printed on the recording print system. The examinations' own
// print-outs are stand-ins here: a title block naming the test.
#include "printing/patientfile.h"
#include "examination/fixture.h"
#include "printing/recordingprinter.h"

#include "core/config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <string>
#include <vector>

namespace zel::printing {
namespace {

using examination::TestType;
using examination::testing::kMonday12March2001Noon;

constexpr std::uint32_t kDay = 86400;

struct Saved {
    TestType type;
    std::uint32_t time;
    std::uint32_t irrigation = 0;  // caloric only
};

std::unique_ptr<examination::TestDescriptor> Make(const Saved& s,
                                                  const examination::TestLocation& where) {
    auto d = examination::CreateTestDescriptor(s.type, where);
    if (auto* c = dynamic_cast<examination::CaloricTest*>(d.get()))
        c->block.irrigation = s.irrigation;
    return d;
}

class PatientFile : public examination::testing::ExaminationTest {
protected:
    void SaveAll(const std::vector<Saved>& saves) {
        for (const Saved& s : saves) {
            auto d = Make(s, m_where);
            ASSERT_EQ(Save(*d, 10, examination::kRightEye | examination::kHorizontal, s.time),
                      examination::TestFileStatus::Ok);
        }
    }
    static std::string Suffixes(const ChosenTests& c) {
        std::string s;
        for (const auto& t : c.tests) s += t->header.SuffixChar();
        return s;
    }
};

// ---- The choice of the tests ----

struct ChoiceCase {
    const char* name;
    std::vector<Saved> saves;
    TestType type;
    const char* suffixes;  // the chosen tests, in print order
};

class TestChoice : public PatientFile, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(TestChoice, PrintsTheChosenTests) {
    SaveAll(GetParam().saves);
    EXPECT_EQ(Suffixes(ChooseTests(GetParam().type, m_where)), GetParam().suffixes);
}

constexpr std::uint32_t t0 = kMonday12March2001Noon;
using examination::kLeftCold;
using examination::kLeftWarm;
using examination::kRightCold;
using examination::kRightWarm;

INSTANTIATE_TEST_SUITE_P(
    Cases, TestChoice,
    ::testing::Values(
        ChoiceCase{"NoTest", {}, TestType::Saccade, ""},
        ChoiceCase{"TwoSaccadesInOneMinuteTheFirstInTheFile",
                   {{TestType::Saccade, t0 + 5}, {TestType::Saccade, t0 + 50}},
                   TestType::Saccade,
                   "0"},
        ChoiceCase{"TheLaterMinuteWins",
                   {{TestType::Saccade, t0 + 60}, {TestType::Saccade, t0}},
                   TestType::Saccade,
                   "0"},
        ChoiceCase{
            "ALaterTestFurtherDown",
            {{TestType::Pursuit, t0}, {TestType::Pursuit, t0 + kDay}, {TestType::Pursuit, t0}},
            TestType::Pursuit,
            "1"},
        ChoiceCase{"OtherTypesDoNotCount",
                   {{TestType::Pendular, t0}, {TestType::Spontaneous, t0 + kDay}},
                   TestType::Pendular,
                   "0"},
        ChoiceCase{"RightWarmAndLeftColdOfTheLastDay",
                   {{TestType::Caloric, t0, kLeftWarm},
                    {TestType::Caloric, t0 + 60, kRightCold},
                    {TestType::Caloric, t0 + kDay, kRightWarm},
                    {TestType::Caloric, t0 + kDay + 600, kLeftCold}},
                   TestType::Caloric,
                   "23"},
        ChoiceCase{"ALaterIrrigationOfTheDayReplacesAnEarlierOne",
                   {{TestType::Caloric, t0, kLeftCold},
                    {TestType::Caloric, t0 + 60, kRightWarm},
                    {TestType::Caloric, t0 + 120, kLeftCold}},
                   TestType::Caloric,
                   "12"},
        ChoiceCase{"SlotOrderRightWarmLeftWarmRightColdLeftCold",
                   {{TestType::Caloric, t0, kLeftCold},
                    {TestType::Caloric, t0 + 1, kRightCold},
                    {TestType::Caloric, t0 + 2, kLeftWarm},
                    {TestType::Caloric, t0 + 3, kRightWarm}},
                   TestType::Caloric,
                   "3210"},
        ChoiceCase{"AnUnknownIrrigationIsIgnored",
                   {{TestType::Caloric, t0, 0},
                    {TestType::Caloric, t0 + 5, 7},
                    {TestType::Caloric, t0 + 9, kLeftWarm}},
                   TestType::Caloric,
                   "2"},
        // The last day's unknown irrigation still makes it the caloric day: nothing to print
        // rather than an older day passed off as the most recent.
        ChoiceCase{"TheLastDayHoldsOnlyAnUnknownIrrigation",
                   {{TestType::Caloric, t0, kLeftWarm}, {TestType::Caloric, t0 + kDay, 0}},
                   TestType::Caloric,
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PatientFileKeys, RecencyAndDayKeysInUtc) {
    // Monday 12 March 2001, 12:00 UTC: year 101, day 70.
    EXPECT_EQ(RecencyKey(t0), 101LL * 576000 + 70 * 1440 + 12 * 60);
    EXPECT_EQ(RecencyKey(t0 + 59), RecencyKey(t0));
    EXPECT_EQ(RecencyKey(t0 + 60), RecencyKey(t0) + 1);
    EXPECT_EQ(DayKey(t0), 101LL * 1000 + 70);
}

// ---- The print-all job ----

class PrintAll : public PatientFile {
protected:
    void SetUp() override {
        PatientFile::SetUp();
        m_host.services = {&m_system, [] {
                               return PatientIdentity{"Dupont", "Jean", "1/2/1950", "M"};
                           }};
        m_host.printers = &m_printers;
        m_host.resultCounter = [this](char c) { m_counter.push_back(c); };
        m_host.okBeep = [this] { ++m_okBeeps; };
        for (TestType type : kPatientFileOrder) RegisterStandIn(type);
    }
    // One half page per chosen test, titled with the type and the suffix.
    void RegisterStandIn(TestType type) {
        m_printers.Register(type, [](PrintPage& page, const ChosenTests& c) {
            for (const auto& t : c.tests) {
                NextHalfPage(page);
                PrintTitleBlock(
                    page, std::string(PatientFileTypeName(c.type)) + " " + t->header.SuffixChar(),
                    "", "");
            }
            return std::string();
        });
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        const RecordedJob& job = *m_system.Jobs().back();
        for (int p = 0; p < job.PageCount(); ++p)
            for (const std::string& text : job.PageTexts(p))
                for (TestType type : kPatientFileOrder)
                    if (text.rfind(PatientFileTypeName(type), 0) == 0) titles.push_back(text);
        return titles;
    }
    void SaveOneOfEach() {
        SaveAll({{TestType::Saccade, t0},
                 {TestType::Caloric, t0, kRightWarm},
                 {TestType::Pursuit, t0},
                 {TestType::Spontaneous, t0},
                 {TestType::Pendular, t0},
                 {TestType::Caloric, t0 + 60, kLeftCold}});
    }

    RecordingPrintSystem m_system;
    PatientFilePrinters m_printers;
    PrintAllHost m_host;
    std::string m_counter;
    int m_okBeeps = 0;
};

TEST_F(PrintAll, PagesInTheOrderPendularCaloricSpontaneousSaccadePursuit) {
    SaveOneOfEach();
    const PatientFileResult r = RunPrintAll(m_host, m_where, PrintAllKeys{});
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Pendulaire 0", "Calorique 0", "Calorique 1",
                                                  "Spontané 0", "Saccade 0", "Poursuite 0"}));
    EXPECT_EQ(r.pages, 3);
    ASSERT_EQ(r.sections.size(), 5u);
    const std::vector<int> firstPages = {1, 1, 2, 3, 3};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(r.sections[i].type, kPatientFileOrder[i]);
        EXPECT_EQ(r.sections[i].firstPage, firstPages[i]) << i;
    }
    EXPECT_EQ(m_counter, "+-");
    EXPECT_EQ(m_okBeeps, 1);
}

TEST_F(PrintAll, AllFiveKeysZeroGiveAnEmptyDocumentAndTheBeeps) {
    SaveOneOfEach();
    PrintAllKeys none;
    for (TestType type : kPatientFileOrder) none.Select(type, false);
    const PatientFileResult r = RunPrintAll(m_host, m_where, none);
    ASSERT_EQ(m_system.Jobs().size(), 1u);
    const RecordedJob& job = *m_system.Jobs()[0];
    EXPECT_EQ(job.PageCount(), 0);
    EXPECT_EQ(job.events, (std::vector<std::string>{"StartDocument", "EndDocument"}));
    EXPECT_TRUE(r.sections.empty());
    // Job start, job end, then the default and the "OK" beep of the print-all job.
    EXPECT_EQ(m_system.Beeps(), 3);
    EXPECT_EQ(m_okBeeps, 1);
    EXPECT_EQ(m_counter, "+-");
}

TEST_F(PrintAll, AFailingExaminationIsReportedAndTheRestStillPrints) {
    SaveOneOfEach();
    m_printers.Register(TestType::Caloric, [](PrintPage& page, const ChosenTests&) {
        NextHalfPage(page);  // a half page begun, then the computation fails
        return std::string("trace illisible");
    });
    m_printers.Register(TestType::Saccade, [](PrintPage&, const ChosenTests&) -> std::string {
        throw std::runtime_error("boom");
    });
    const PatientFileResult r = RunPrintAll(m_host, m_where, PrintAllKeys{});
    EXPECT_EQ(r.Failures(), 2);
    EXPECT_EQ(r.sections[1].failure, "trace illisible");
    EXPECT_EQ(r.sections[3].failure, "boom");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Pendulaire 0", "Spontané 0", "Poursuite 0"}));
    EXPECT_EQ(m_counter, "+-");
}

TEST_F(PrintAll, AnExaminationWithoutItsPrintOutIsReported) {
    SaveAll({{TestType::Pursuit, t0}, {TestType::Pendular, t0}});
    PatientFilePrinters onlyPendular;
    onlyPendular.Register(TestType::Pendular, *m_printers.Find(TestType::Pendular));
    m_host.printers = &onlyPendular;
    const PatientFileResult r = RunPrintAll(m_host, m_where, PrintAllKeys{});
    ASSERT_EQ(r.sections.size(), 2u);
    EXPECT_TRUE(r.sections[0].failure.empty());
    EXPECT_EQ(r.sections[1].type, TestType::Pursuit);
    EXPECT_FALSE(r.sections[1].failure.empty());
    EXPECT_EQ(r.sections[1].firstPage, 0);
}

TEST_F(PrintAll, WithoutPrinterTheTypesAreStillReadAndTheCommandsComeBack) {
    SaveOneOfEach();
    m_system.SetHasPrinter(false);
    const PatientFileResult r = RunPrintAll(m_host, m_where, PrintAllKeys{});
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.pages, 0);
    EXPECT_EQ(r.sections.size(), 5u);
    EXPECT_EQ(m_counter, "+-");
    EXPECT_EQ(Reports(), (std::vector<std::string>{"SYS.PTR.INI.000"}));
}

TEST_F(PrintAll, TheRunnerReturnsAtOnceAndPrintsOnItsOwnThread) {
    SaveOneOfEach();
    // The pendular print-out waits until the caller has got back from Start: a Start that
    // printed on the caller's thread would let it time out.
    std::promise<void> released;
    std::shared_future<void> gate = released.get_future().share();
    bool waitedForTheCaller = false;
    std::thread::id printer;
    const PatientFilePrint standIn = *m_printers.Find(TestType::Pendular);
    m_printers.Register(TestType::Pendular, [&](PrintPage& page, const ChosenTests& c) {
        printer = std::this_thread::get_id();
        waitedForTheCaller = gate.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        return standIn(page, c);
    });
    int finished = 0;
    m_host.finished = [&finished](const PatientFileResult&) { ++finished; };
    PrintAllRunner runner(m_host);
    ASSERT_TRUE(runner.Start(m_where, PrintAllKeys{}));
    EXPECT_FALSE(runner.Start(m_where, PrintAllKeys{}));  // one job at a time
    released.set_value();
    runner.Wait();
    EXPECT_TRUE(waitedForTheCaller);
    EXPECT_NE(printer, std::this_thread::get_id());
    EXPECT_FALSE(runner.Running());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(m_system.Jobs().size(), 1u);
    ASSERT_TRUE(runner.Start(m_where, PrintAllKeys{}));  // a second job once the first ended
    runner.Wait();
    EXPECT_EQ(m_system.Jobs().size(), 2u);
    EXPECT_EQ(m_counter, "+-+-");
}

TEST_F(PrintAll, TheKeysAreReadAndWritten) {
    const std::string cfg = core::ConfigPath(core::kMainConfigFile);
    EXPECT_TRUE(ReadPrintAllKeys(cfg).caloric);  // default 1
    PrintAllKeys keys;
    keys.caloric = false;
    ASSERT_TRUE(WritePrintAllKeys(keys, cfg));
    EXPECT_EQ(core::ReadIntKey("PRINTER", "caloric", 7, cfg), 0);
    EXPECT_EQ(core::ReadIntKey("PRINTER", "pursuit", 7, cfg), 1);
    EXPECT_FALSE(ReadPrintAllKeys(cfg).caloric);
    EXPECT_TRUE(ReadPrintAllKeys(cfg).saccade);
}

TEST(PatientFileTitle, NameAndUtcDate) {
    EXPECT_EQ(PatientFileTitle({"Dupont", "Jean", "1/2/1950", "M"}, t0),
              "DUPONT Jean - 12/03/2001");
    EXPECT_EQ(PatientFileTitle({}, t0), "Dossier patient - 12/03/2001");
}

}  // namespace
}  // namespace zel::printing
