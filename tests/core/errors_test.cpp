#include "core/errors.h"

#include "common/tempdir.h"
#include "core/config.h"
#include "core/messages.h"
#include "platform/files.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zel::core;
using zel::testing::TempDir;

namespace {

class Errors : public ::testing::Test {
protected:
    void SetUp() override {
        SetConfigDirectory(m_dir.Path());
        SetErrorPresenter(&m_rec);
        ContinueSwitch() = 0;
    }
    void TearDown() override {
        SetErrorPresenter(nullptr);
        ContinueSwitch() = 0;
        SetConfigDirectory("/etc/zelmora");
    }
    std::string Key(const char* key) {
        return zel::platform::GetPrivateProfileString("ERROR", key, "", 99,
                                                      ConfigPath("zelmora.cfg"));
    }
    TempDir m_dir;
    RecordingPresenter m_rec;
};

TEST_F(Errors, WarningWritesNothing) {
    ReportError(2, 72, "SAC.SEL.NBR.000");
    ASSERT_EQ(m_rec.Reports().size(), 1u);
    const ErrorReport r = m_rec.Reports()[0];
    EXPECT_EQ(r.caption, "Warning");
    EXPECT_EQ(r.icon, ReportIcon::Information);
    EXPECT_EQ(r.text, "Aucun test sélectionné.\n\nSAC.SEL.NBR.000");
    EXPECT_FALSE(zel::platform::FileExists(ConfigPath("zelmora.cfg")));
}

TEST_F(Errors, ErrorRecordsLasterrorAndReturns) {
    m_dir.Write("zelmora.cfg", "[ERROR]\nLasterror=OLD\nonerrorcontinue=0\n");
    ReportError(4, 76, "SYS.TST.REA.000");
    ASSERT_EQ(m_rec.Reports().size(), 1u);
    EXPECT_EQ(m_rec.Reports()[0].caption, "Error");
    EXPECT_EQ(m_rec.Reports()[0].icon, ReportIcon::Stop);
    EXPECT_EQ(Key("Lasterror"), "SYS.TST.REA.000");
    EXPECT_EQ(Key("onerrorcontinue"), "0");
}

TEST_F(Errors, MessageWithoutTextShowsCodeAlone) {
    ReportError(2, 47, "SYS.TEE.ADR.000");
    EXPECT_EQ(m_rec.Reports().at(0).text, "\n\nSYS.TEE.ADR.000");
    ReportError(2, 9999, "X.Y.Z.000");
    EXPECT_EQ(m_rec.Reports().at(1).text, "\n\nX.Y.Z.000");
}

TEST_F(Errors, CriticalWithContinueSwitchReturns) {
    ContinueSwitch() = 1;
    ReportError(8, 67, "SYS.NYS.OVR.000");
    ASSERT_EQ(m_rec.Reports().size(), 1u);
    EXPECT_EQ(m_rec.Reports()[0].caption, "Critical Error");
    EXPECT_EQ(m_rec.Reports()[0].icon, ReportIcon::Exclamation);
    EXPECT_EQ(Key("Lastcriticalerror"), "SYS.NYS.OVR.000");
}

// The handler the front end installed sees the critical report; the library itself never ends
// the process.
std::vector<std::string> g_handled;
void Handle(const ErrorReport& r) {
    g_handled.push_back(r.code);
}

TEST_F(Errors, CriticalWithoutHandlerReturnsAfterWriting) {
    SetCriticalErrorHandler(nullptr);
    ReportError(8, 58, "SYS.IAQ.SZB.000");
    ASSERT_EQ(m_rec.Reports().size(), 1u);
    EXPECT_EQ(Key("Lastcriticalerror"), "SYS.IAQ.SZB.000");
}

TEST_F(Errors, OnlyCriticalReportsReachTheHandlerAndOnlyWithoutTheSwitch) {
    g_handled.clear();
    SetCriticalErrorHandler(Handle);
    ReportError(2, 72, "SAC.SEL.NBR.000");
    ReportError(4, 76, "SYS.TST.REA.000");
    ReportError(8, 67, "SYS.NYS.OVR.000");
    ContinueSwitch() = 1;
    ReportError(8, 58, "SYS.IAQ.SZB.000");
    SetCriticalErrorHandler(nullptr);
    EXPECT_EQ(g_handled, std::vector<std::string>{"SYS.NYS.OVR.000"});
    EXPECT_EQ(m_rec.Reports().size(), 4u);
    EXPECT_EQ(Key("Lastcriticalerror"), "SYS.IAQ.SZB.000");
}

struct MessageCase {
    unsigned id;
    const char* text;
};

class Catalogue : public ::testing::TestWithParam<MessageCase> {};

TEST_P(Catalogue, ExactText) {
    EXPECT_EQ(LoadMessage(GetParam().id), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Catalogue,
    ::testing::Values(
        MessageCase{8, "Jan"}, MessageCase{19, "Dec"}, MessageCase{20, "Dim"},
        MessageCase{26, "Sam"}, MessageCase{39, ""}, MessageCase{47, ""},
        // Identifiers without an entry of their own: the severity captions are not entries.
        MessageCase{1, ""}, MessageCase{2, ""}, MessageCase{4, ""}, MessageCase{55, ""},
        MessageCase{100, ""},
        MessageCase{42,
                    "La charge mémoire est de %d%%. Si d'autres applications sont ouvertes,\r"
                    "il est conseillé de les fermer."},
        MessageCase{44, "Impossible de créer l'événement  \"ONEMOREFRAME\""},
        MessageCase{45, "DominoAcquire failed.\nImpossible de lancer une acquisition."},
        MessageCase{53, "La clé \"default_sequence\" pour l'épreuvce calorique est manquante."},
        MessageCase{99, "Dummy comment; see error code."},
        MessageCase{102, "CreateDC failed.\nImpossible d'imprimer."}));

TEST(Catalogue, MonthsAndWeekdays) {
    EXPECT_EQ(MonthAbbreviation(3), "Mar");
    EXPECT_EQ(WeekdayAbbreviation(1), "Lun");
    EXPECT_EQ(MonthAbbreviation(13), "");
}

}  // namespace
