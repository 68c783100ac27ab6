// zelmora-cli works through the same library as the dialogs: the same operations with the
// same time stamps give byte-identical files.

#include "common/runprogram.h"
#include "common/tempdir.h"
#include "patients/compaction.h"
#include "patients/database.h"
#include "patients/export.h"

#include <gtest/gtest.h>

#include <regex>

#include <sys/stat.h>

using namespace zel::patients;
using zel::testing::RunCommand;
using zel::testing::TempDir;

namespace {

std::string Cli(const std::string& args) {
    zel::testing::ProgramResult r =
        RunCommand(zel::testing::BinaryDir() + "/bin/zelmora-cli patients " + args);
    EXPECT_EQ(r.status, 0) << args;
    return r.out;
}

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

class PatientCli : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        m_cliDb = SplitDatabasePath(m_cli.File("p.bdm"));
        m_libDb = SplitDatabasePath(m_lib.File("p.bdm"));
    }
    std::string Db() const { return " --db " + Quote(m_cliDb.path); }
    void ExpectSame(const std::string& file) {
        EXPECT_EQ(m_cli.Read(file), m_lib.Read(file)) << file;
        EXPECT_FALSE(m_cli.Read(file).empty()) << file;
    }
    // Creates the patient through the CLI, then through the library with the unique name drawn.
    std::string Create(const std::string& name, const std::string& first, const std::string& sex,
                       std::time_t now) {
        std::string out = Cli("create --name " + Quote(name) + " --first-name " + Quote(first) +
                              (sex.empty() ? "" : " --sex " + Quote(sex)) + " --now " +
                              std::to_string(now) + Db());
        std::smatch m;
        EXPECT_TRUE(std::regex_search(out, m, std::regex("\"unique\":\"([A-Z]{15})\"")));
        const std::string unique = m[1];
        Patient p;
        p.record.SetName(ToCapitals(name));  // what the "Nom" edit does while typing
        p.record.SetFirstName(first);
        p.record.SetSex(sex.empty() ? "-" : sex);
        EXPECT_EQ(AppendNewRecord(m_libDb, p, now, [&] { return unique; }), FileStatus::Ok);
        return unique;
    }
    TempDir m_cli, m_lib;
    DatabaseLocation m_cliDb, m_libDb;
};

TEST_F(PatientCli, RecordOperationsMatchTheLibrary) {
    const std::string a = Create("dupont", "Jean", "", 1000);
    const std::string b = Create("Émile", "Zoé", "Féminin", 1001);
    const std::string c = Create("martin", "Paul", "Masculin", 1002);
    ExpectSame("p.bdm");
    ExpectSame("p.bdt");
    EXPECT_EQ(m_cli.Read("p.bdm").size(), 768u);

    Cli("modify " + b + " --first-name Léa --birth 01/02/1950 --now 2000" + Db());
    Patient pb;
    pb.position = 256;
    ASSERT_EQ(ReadRecord(m_libDb.path, pb), FileStatus::Ok);
    pb.record.SetFirstName("Léa");
    pb.record.SetBirth("01/02/1950");
    ASSERT_EQ(RewriteRecord(m_libDb.path, pb, 2000), FileStatus::Ok);
    ExpectSame("p.bdm");

    Cli("delete " + a + " --now 3000" + Db());
    ASSERT_EQ(MarkDeleted(m_libDb.path, a, 3000), FileStatus::Ok);
    ExpectSame("p.bdm");
    EXPECT_NE(Cli("list" + Db()).find("\"line\":\"DUPONT, Jean  [D] \""), std::string::npos);

    for (TempDir* d : {&m_cli, &m_lib})
        for (const std::string& u : {a, b, c}) {
            d->Write("x/readme", "");
            d->Write(u + ".CAL", "cal " + u);
            d->Write(u + ".cmt", "cmt " + u);
        }
    std::string out = Cli("export " + c + " " + b + " --to " + Quote(m_cli.File("x/e.bdm")) +
                          " --now 4000" + Db());
    EXPECT_NE(out.find("\"exported\":\"MARTIN, Paul, " + c + ", 0\""), std::string::npos);
    EXPECT_NE(out.find("\"exported\":\"ÉMILE, Léa, " + b + ", 1\""), std::string::npos);
    ExportObserver quiet;
    ASSERT_EQ(ExportPatient(m_libDb, c, m_lib.File("x/e.bdm"), quiet, 4000), FileStatus::Ok);
    ASSERT_EQ(ExportPatient(m_libDb, b, m_lib.File("x/e.bdm"), quiet, 4000), FileStatus::Ok);
    ExpectSame("p.bdm");
    ExpectSame("x/e.bdm");
    ExpectSame("x/" + b + ".cmt");
    // Again: every file exists at the destination now. The copies that failed fail the command.
    zel::testing::ProgramResult again =
        RunCommand(zel::testing::BinaryDir() + "/bin/zelmora-cli patients export " + c + " --to " +
                   Quote(m_cli.File("x/e.bdm")) + " --now 4000" + Db());
    EXPECT_EQ(again.status, 1);
    out = again.out;
    EXPECT_NE(out.find("\"code\":\"PAT.EXP.CPY.000\""), std::string::npos);
    EXPECT_NE(out.find("\"code\":\"PAT.EXP.CPY.001\""), std::string::npos);
    ASSERT_EQ(ExportPatient(m_libDb, c, m_lib.File("x/e.bdm"), quiet, 4000), FileStatus::Ok);
    ExpectSame("x/e.bdm");

    out = Cli("compact --now 5000" + Db());
    EXPECT_NE(out.find("{\"removed\":1}"), std::string::npos);
    CompactionObserver none;
    ASSERT_EQ(CompactDatabase(m_libDb, none, 5000).removed, 1);
    ExpectSame("p.bdm");
    EXPECT_EQ(m_cli.Read("p.bdm").size(), 512u);
    EXPECT_EQ(m_cli.Read(a + ".CAL"), "");  // deleted with its patient
}

TEST_F(PatientCli, CurrentDatabaseOfTheInstanceAndErrors) {
    TempDir cfg;
    cfg.Write("zelmora.cfg", "[DATABASE]\ncurrent=" + m_cliDb.path + "\n");
    zel::testing::ProgramResult r =
        RunCommand(zel::testing::BinaryDir() + "/bin/zelmora-cli --config-dir " +
                   Quote(cfg.Path()) + " patients create --name x --first-name y");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(m_cli.Read("p.bdm").size(), 256u);
    Cli("create --name émile --first-name a" + Db());
    Cli("create --name Dupont --first-name b" + Db());
    const std::string sorted = Cli("list --sorted" + Db());
    EXPECT_LT(sorted.find("\"DUPONT, b  \""), sorted.find("\"ÉMILE, a  \""));
    EXPECT_LT(sorted.find("\"ÉMILE, a  \""), sorted.find("\"X, y  \""));
    EXPECT_EQ(std::count(sorted.begin(), sorted.end(), '\n'), 3);
    r = RunCommand(zel::testing::BinaryDir() + "/bin/zelmora-cli patients show NOSUCHPATIENTXX" +
                   Db() + " 2>/dev/null");
    EXPECT_NE(r.status, 0);
    r = RunCommand(zel::testing::BinaryDir() + "/bin/zelmora-cli patients create --name x" + Db() +
                   " 2>/dev/null");
    EXPECT_EQ(r.status, 2);
}

struct RefusedCase {
    const char* label;
    const char* args;  // {db} stands for the database, {dir} for its directory, {u} for a patient
    int status;
};

class PatientCliRefusals : public PatientCli, public ::testing::WithParamInterface<RefusedCase> {};

// Each is refused with its own exit status and leaves the database as it was.
TEST_P(PatientCliRefusals, ExitWithTheirStatusAndChangeNothing) {
    const std::string u = Create("dupont", "Jean", "", 1000);
    m_cli.Write("garbage.bdm", std::string(512, '\x5a'));
    ASSERT_EQ(::mkfifo(m_cli.File("fifo.bdm").c_str(), 0644), 0);
    const std::string before = m_cli.Read("p.bdm");
    std::string args = GetParam().args;
    auto put = [&args](const std::string& what, const std::string& by) {
        for (std::size_t at; (at = args.find(what)) != std::string::npos;)
            args.replace(at, what.size(), by);
    };
    put("{db}", Quote(m_cliDb.path));
    put("{dir}", Quote(m_cli.Path()));
    put("{u}", u);
    zel::testing::ProgramResult r =
        RunCommand(zel::testing::BinaryDir() + "/bin/zelmora-cli patients " + args + " 2>&1");
    EXPECT_EQ(r.status, GetParam().status) << args << "\n" << r.out;
    EXPECT_NE(r.out.find("\"error\""), std::string::npos) << r.out;
    EXPECT_EQ(m_cli.Read("p.bdm"), before);
    EXPECT_EQ(m_cli.Read("garbage.bdm"), std::string(512, '\x5a'));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatientCliRefusals,
    ::testing::Values(
        RefusedCase{"CreateInDevNull", "create --name a --first-name b --db /dev/null", 1},
        RefusedCase{"CreateInAFifo", "create --name a --first-name b --db {dir}/fifo.bdm", 1},
        RefusedCase{"CreateInADirectory", "create --name a --first-name b --db {dir}", 1},
        RefusedCase{"ListGarbage", "list --db {dir}/garbage.bdm", 1},
        RefusedCase{"CreateInGarbage", "create --name a --first-name b --db {dir}/garbage.bdm", 1},
        RefusedCase{"CompactGarbage", "compact --db {dir}/garbage.bdm", 1},
        RefusedCase{"TabInName", "create --name 'a\tb' --first-name b --db {db}", 2},
        RefusedCase{"LineFeedInFirstName", "create --name a --first-name 'b\nc' --db {db}", 2},
        RefusedCase{"CarriageReturnInBirth", "modify {u} --birth \"$(printf '1\\r2')\" --db {db}",
                    2},
        RefusedCase{"EscapeInSex", "modify {u} --sex \"$(printf 'F\\033')\" --db {db}", 2},
        RefusedCase{"ExportToItself", "export {u} --to {db} --db {db}", 2},
        RefusedCase{"ExportToItselfByAnotherPath", "export {u} --to {dir}/./p.bdm --db {db}", 2},
        RefusedCase{"ExportIntoGarbage", "export {u} --to {dir}/garbage.bdm --db {db}", 1},
        RefusedCase{"InvalidUniqueName", "show ../../x --db {db}", 2},
        RefusedCase{"UnknownPatient", "delete ABCDEFGHIJKLMNO --db {db}", 4}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PatientCli, LockedDatabaseExitsWithThree) {
    const std::string u = Create("dupont", "Jean", "", 1000);
    LockedFile other;
    ASSERT_EQ(other.Open(m_cliDb.path), FileStatus::Ok);
    zel::testing::ProgramResult r =
        RunCommand(zel::testing::BinaryDir() + "/bin/zelmora-cli patients delete " + u + Db() +
                   " 2>/dev/null");
    EXPECT_EQ(r.status, 3);
}

}  // namespace
