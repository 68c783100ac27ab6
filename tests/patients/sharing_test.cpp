// A database directory shared by a group: every open of a database takes it for writing, so the
// files one clinician creates must be as writable by the group as the umask allows.
#include "fixture.h"

#include <sys/stat.h>

namespace zel::patients::testing {
namespace {

struct UmaskCase {
    mode_t umask;
    mode_t expected;
};

class SharedDatabase : public DbFixture, public ::testing::WithParamInterface<UmaskCase> {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        m_old = ::umask(GetParam().umask);
    }
    void TearDown() override {
        ::umask(m_old);
        DbFixture::TearDown();
    }
    mode_t ModeOf(const std::string& path) const {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 0777;
    }
    mode_t m_old = 022;
};

TEST_P(SharedDatabase, NewFilesFollowTheUmask) {
    Create("DUPONT", "Jean");
    EXPECT_EQ(ModeOf(m_db.path), GetParam().expected);
    EXPECT_EQ(ModeOf(LogPathOf(m_db)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Umasks, SharedDatabase,
                         ::testing::Values(UmaskCase{002, 0664}, UmaskCase{007, 0660},
                                           UmaskCase{022, 0644}, UmaskCase{077, 0600}));

}  // namespace
}  // namespace zel::patients::testing
