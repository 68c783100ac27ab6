#include "patients/comments.h"
#include "fixture.h"

#include <gmock/gmock.h>

using namespace zel::patients;
using zel::patients::testing::DbFixture;
using zel::patients::testing::kNow;

namespace {

class PatientComments : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        m_p = Create("DUPONT", "Hélène", kNow, Names({"KQWMRTZBALXHPEN"}));
    }
    EditorStarter Starter() {
        return [this](const std::string& path) {
            m_started.push_back(path);
            return true;
        };
    }
    Patient m_p;
    std::vector<std::string> m_started;
};

const std::string kHeader = "Zelmora - Fichier de Commentaires\r\nDUPONT\r\nH\xE9l\xE8ne\r\n" +
                            std::string(50, '-') + "\r\n\r\n";

TEST_F(PatientComments, FirstUseWritesHeaderThenEachUseAStamp) {
    const std::string path = m_dir.File("KQWMRTZBALXHPEN.cmt");
    EXPECT_EQ(CommentPath(m_db, m_p.record), path);
    ASSERT_EQ(OpenCommentEditor(m_db, m_p.record, kGeneralComment, true, Starter(), kNow),
              FileStatus::Ok);
    const std::string stamp1 = "\r\nFri Dec 18 11:42:20 2026\r\n#Commentaire g\xE9n\xE9ral\r\n";
    EXPECT_EQ(Bytes("KQWMRTZBALXHPEN.cmt"), kHeader + stamp1);
    EXPECT_THAT(m_started, ::testing::ElementsAre(path));

    // The operator's text, then a change of name: the header stays as it was.
    m_dir.Write("KQWMRTZBALXHPEN.cmt", Bytes("KQWMRTZBALXHPEN.cmt") + "vertiges\r\n");
    m_p.record.SetName("DURAND");
    ASSERT_EQ(OpenCommentEditor(m_db, m_p.record, kGeneralComment, true, Starter(), kNow + 61),
              FileStatus::Ok);
    EXPECT_EQ(Bytes("KQWMRTZBALXHPEN.cmt"),
              kHeader + stamp1 + "vertiges\r\n" +
                  "\r\nFri Dec 18 11:43:21 2026\r\n#Commentaire g\xE9n\xE9ral\r\n");
    EXPECT_EQ(m_started.size(), 2u);
}

TEST_F(PatientComments, EnsureAndStampSeparately) {
    const std::string path = CommentPath(m_db, m_p.record);
    ASSERT_EQ(EnsureCommentFile(path, m_p.record), FileStatus::Ok);
    ASSERT_EQ(EnsureCommentFile(path, m_p.record), FileStatus::Ok);
    EXPECT_EQ(Bytes("KQWMRTZBALXHPEN.cmt"), kHeader);
    ASSERT_EQ(AppendCommentStamp(path, m_p.record, 0), FileStatus::Ok);
    EXPECT_EQ(Bytes("KQWMRTZBALXHPEN.cmt"), kHeader + "\r\nThu Jan 01 00:00:00 1970\r\n");
}

TEST_F(PatientComments, EditorStartsEvenWhenTheFileCannotBeWritten) {
    DatabaseLocation gone = SplitDatabasePath(m_dir.File("no/such/patients.bdm"));
    EXPECT_EQ(OpenCommentEditor(gone, m_p.record, kGeneralComment, true, Starter(), kNow),
              FileStatus::Failed);
    EXPECT_EQ(m_started.size(), 1u);
}

TEST_F(PatientComments, BusyCommentFileIsNotWritten) {
    m_dir.Write("KQWMRTZBALXHPEN.cmt", "theirs");
    LockWaitMs() = 10;
    LockedFile other;
    ASSERT_EQ(other.Open(CommentPath(m_db, m_p.record)), FileStatus::Ok);
    EXPECT_EQ(OpenCommentEditor(m_db, m_p.record, kGeneralComment, true, Starter(), kNow),
              FileStatus::Busy);
    EXPECT_EQ(Bytes("KQWMRTZBALXHPEN.cmt"), "theirs");
}

}  // namespace
