#include "patients/tags.h"
#include "fixture.h"

#include <gmock/gmock.h>

using namespace zel::patients;
using zel::patients::testing::DbFixture;
using zel::patients::testing::kNow;

namespace {

class PatientTags : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        m_p = Create("DUPONT", "Jean", kNow, Names({"TTTTTTTTTTTTTTT"}));
        m_cfg = m_dir.File("zelmora.cfg");
        m_tag = TagPath(m_db, m_p.record);
    }
    void Config(const std::string& section) { m_dir.Write("zelmora.cfg", section); }
    TagEntry Entry(const std::string& key, const std::string& value = {}) {
        TagEntry e;
        e.SetKey(key);
        e.SetValue(value);
        return e;
    }
    // Key and value of each record of the tag file.
    std::vector<std::string> Records() {
        std::string f = Bytes("TTTTTTTTTTTTTTT.TAG");
        std::vector<std::string> out;
        for (std::size_t pos = 0; pos + kTagRecordSize <= f.size(); pos += kTagRecordSize)
            out.push_back(std::string(f.c_str() + pos) + "=" + std::string(f.c_str() + pos + 8));
        return out;
    }
    Patient m_p;
    std::string m_cfg, m_tag;
};

TEST_F(PatientTags, FieldsInListOrderWithTheirLabels) {
    Config(
        "[DATABASECONDARY]\nlistfield=medecin, adresse,,tel  profession\nmedecin=Médecin\n"
        "adresse=Adresse\ntel=Téléphone\n");
    std::vector<TagField> f = ListTagFields(m_cfg);
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0].key, "medecin");
    EXPECT_EQ(f[0].label, "Médecin");
    EXPECT_EQ(f[2].label, "Téléphone");
    EXPECT_EQ(f[3].key, "profession");
    EXPECT_EQ(f[3].label, "");  // no key of its own: empty label, still a field
    std::vector<TagEntry> e = MakeTagEntries(m_cfg, f.size());
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[3].Key(), "profess");  // cut to the key's 7 characters
}

TEST_F(PatientTags, NoFieldWithoutListfield) {
    EXPECT_TRUE(ListTagFields(m_cfg).empty());
    Config("[DATABASECONDARY]\nlistfield=\n");
    EXPECT_TRUE(ListTagFields(m_cfg).empty());
}

TEST_F(PatientTags, RecordsStandInTheOrderValuesWereFirstGiven) {
    TagEntry first = Entry("first"), second = Entry("second");
    EXPECT_EQ(LoadTag(m_tag, first), FileStatus::Ok);
    EXPECT_EQ(Bytes("TTTTTTTTTTTTTTT.TAG"), "");       // created empty
    ASSERT_EQ(SaveTag(m_tag, first), FileStatus::Ok);  // empty value: nothing stored
    EXPECT_TRUE(Records().empty());
    second.SetValue("deux");
    ASSERT_EQ(SaveTag(m_tag, second), FileStatus::Ok);
    first.SetValue("un");
    ASSERT_EQ(SaveTag(m_tag, first), FileStatus::Ok);
    EXPECT_THAT(Records(), ::testing::ElementsAre("second=deux", "first=un"));
    first.SetValue("uno");
    ASSERT_EQ(SaveTag(m_tag, first), FileStatus::Ok);
    EXPECT_THAT(Records(), ::testing::ElementsAre("second=deux", "first=uno"));
    EXPECT_EQ(Bytes("TTTTTTTTTTTTTTT.TAG").size(), 272u);
}

TEST_F(PatientTags, EmptiedValueKeepsTheStoredOne) {
    TagEntry e = Entry("medecin", "Dr House");
    ASSERT_EQ(SaveTag(m_tag, e), FileStatus::Ok);
    e.SetValue("");
    ASSERT_EQ(SaveTag(m_tag, e), FileStatus::Ok);
    TagEntry again = Entry("medecin");
    ASSERT_EQ(LoadTag(m_tag, again), FileStatus::Ok);
    EXPECT_EQ(again.Value(), "Dr House");
}

TEST_F(PatientTags, KeysMatchWithoutRegardToCase) {
    ASSERT_EQ(SaveTag(m_tag, Entry("MEDECIN", "Dr House")), FileStatus::Ok);
    ASSERT_EQ(SaveTag(m_tag, Entry("tel", "0102")), FileStatus::Ok);
    TagEntry e = Entry("medecin");
    ASSERT_EQ(LoadTag(m_tag, e), FileStatus::Ok);
    EXPECT_EQ(e.Value(), "Dr House");
    EXPECT_EQ(e.position, 0u);
    TagEntry t = Entry("TEL");
    ASSERT_EQ(LoadTag(m_tag, t), FileStatus::Ok);
    EXPECT_EQ(t.position, 136u);
    e.SetValue("Dr Who");
    ASSERT_EQ(SaveTag(m_tag, e), FileStatus::Ok);
    EXPECT_THAT(Records(), ::testing::ElementsAre("medecin=Dr Who", "tel=0102"));
}

TEST_F(PatientTags, TwoLineValueAndLongValues) {
    ASSERT_EQ(SaveTag(m_tag, Entry("adresse", "1 rue Haute\r\n75001 Paris")), FileStatus::Ok);
    TagEntry e = Entry("adresse");
    ASSERT_EQ(LoadTag(m_tag, e), FileStatus::Ok);
    EXPECT_EQ(e.Value(), "1 rue Haute\r\n75001 Paris");
    std::string text, cut;
    for (int i = 0; i < 300; ++i) text += "é";
    for (int i = 0; i < 127; ++i) cut += "é";
    TagEntry lng = Entry("long", text);
    EXPECT_EQ(lng.Value(), cut);
}

TEST_F(PatientTags, PartialTailIsIgnored) {
    ASSERT_EQ(SaveTag(m_tag, Entry("a", "1")), FileStatus::Ok);
    m_dir.Write("TTTTTTTTTTTTTTT.TAG",
                Bytes("TTTTTTTTTTTTTTT.TAG") + std::string("b\0\0\0\0\0\0\0xx", 10));
    TagEntry b = Entry("b");
    ASSERT_EQ(LoadTag(m_tag, b), FileStatus::Ok);
    EXPECT_EQ(b.Value(), "");
    b.SetValue("2");
    ASSERT_EQ(SaveTag(m_tag, b), FileStatus::Ok);
    EXPECT_THAT(Records(), ::testing::ElementsAre("a=1", "b=2"));
    EXPECT_EQ(Bytes("TTTTTTTTTTTTTTT.TAG").size(), 272u);
}

TEST_F(PatientTags, BusyTagFileIsNeitherReadNorWritten) {
    ASSERT_EQ(SaveTag(m_tag, Entry("a", "1")), FileStatus::Ok);
    LockWaitMs() = 10;
    LockedFile other;
    ASSERT_EQ(other.Open(m_tag), FileStatus::Ok);
    TagEntry a = Entry("a");
    EXPECT_EQ(LoadTag(m_tag, a), FileStatus::Busy);
    EXPECT_EQ(a.Value(), "");
    EXPECT_EQ(SaveTag(m_tag, Entry("a", "2")), FileStatus::Busy);
    other.Close();
    EXPECT_THAT(Records(), ::testing::ElementsAre("a=1"));
}

}  // namespace
