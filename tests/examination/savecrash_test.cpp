// A workstation killed at any step of a save leaves no test or a whole one.
#include "fixture.h"

#include "common/killat.h"

#include "examination/eventfile.h"
#include "examination/zonefile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace zel::examination {
namespace {

using testing::ExaminationTest;

constexpr std::uint32_t kSamples = 300;
constexpr std::uint32_t kBothEyes = kLeftEye | kRightEye | kHorizontal | kVertical;

class SaveCrash : public ExaminationTest {
protected:
    // The caloric save of a recording: events and the zone files, each a change on disk.
    TestFileStatus SaveCaloric(SaveObserver* observer) {
        CaloricTest d(m_where);
        auto files = [observer](const TestDescriptor& t) {
            EventList events;
            events.AddEvent(0, kEventPause, 0);
            events.AddEvent(100, kEventIrrigation, 0);
            if (!WriteEventFile(events, t.location, t.Extension(FileKind::Events),
                                t.header.SuffixChar()))
                return false;
            if (observer) observer->Changed();
            for (FileKind k : RecordedZoneFiles(t.header.signalFlags)) {
                ZoneList z = WholeRecordingZones(static_cast<std::int32_t>(t.header.sampleCount));
                if (!WriteZoneFile(z, t.location, t.Extension(k), t.header.SuffixChar()))
                    return false;
                if (observer) observer->Changed();
            }
            return true;
        };
        return Save(d, kSamples, kBothEyes, testing::kMonday12March2001Noon, files, observer);
    }

    // Every listed test is whole: its trace, its events and its four zone files.
    void ExpectWholeTests(const std::string& when) {
        for (const auto& t : ListTests(TestType::Caloric, m_where)) {
            const char s = t->header.SuffixChar();
            TraceData trace;
            ASSERT_TRUE(LoadTrace(*t, trace)) << when;
            EXPECT_EQ(Bytes(std::string(".CD") + s).size(), 8u * kSamples) << when;
            EXPECT_EQ(trace.leftV, Ramp(kSamples, 4000)) << s << " " << when;
            EventList events;
            ASSERT_TRUE(ReadEventFile(events, t->location, ".CE", s)) << when;
            EXPECT_EQ(events.EventCount(), 2) << when;
            for (const char* z : {".CZ", ".CY", ".CW", ".CV"}) {
                ZoneList zones;
                ReadZoneFile(zones, t->location, z, s);
                EXPECT_EQ(zones.count, 1) << z << s << " " << when;
            }
        }
    }

    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(m_dir.Path()))
            files[e.path().filename().string()] = m_dir.Read(e.path().filename().string());
        return files;
    }

    void Restore(const std::map<std::string, std::string>& files) {
        for (const auto& e : std::filesystem::directory_iterator(m_dir.Path()))
            std::filesystem::remove(e.path());
        for (const auto& [name, bytes] : files) m_dir.Write(name, bytes);
    }
};

TEST_F(SaveCrash, AKilledSaveLeavesNoTestOrAWholeOne) {
    ASSERT_EQ(SaveCaloric(nullptr), TestFileStatus::Ok);  // an earlier test stays untouched
    const auto before = Snapshot();
    int completedAt = 0;
    for (int n = 1; n < 50 && completedAt == 0; ++n) {
        Restore(before);
        const zel::testing::ChildEnd end = zel::testing::RunKilledAt<SaveObserver>(
            n, [this](SaveObserver& killer) { return SaveCaloric(&killer) == TestFileStatus::Ok; });
        ASSERT_NE(end, zel::testing::ChildEnd::Failed);
        if (end == zel::testing::ChildEnd::Completed) completedAt = n;
        const std::string when = "after a kill at change " + std::to_string(n);
        const std::size_t listed = ListTests(TestType::Caloric, m_where).size();
        EXPECT_TRUE(listed == 1 || listed == 2) << when;
        ExpectWholeTests(when);

        // The next save of the type completes, on the suffix a cut save left.
        ASSERT_EQ(SaveCaloric(nullptr), TestFileStatus::Ok) << when;
        auto tests = ListTests(TestType::Caloric, m_where);
        ASSERT_EQ(tests.size(), listed + 1) << when;
        EXPECT_EQ(tests.back()->header.SuffixChar(), listed == 1 ? '1' : '2') << when;
        ExpectWholeTests(when + ", then a save");
    }
    // Suffix, trace, events, four zone files, the files done, the entry: stopped at each.
    EXPECT_EQ(completedAt, 10);
}

}  // namespace
}  // namespace zel::examination
