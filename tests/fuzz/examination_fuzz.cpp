// The test-file readers under the bounded fuzzer: header files of every type (listing, search,
// rewrite, summaries, traces), zone files and event files with the drawing of their bands.
#include "fuzz/fuzz.h"

#include "common/tempdir.h"
#include "core/config.h"
#include "core/errors.h"
#include "display/graph.h"
#include "display/recording.h"
#include "examination/eventfile.h"
#include "examination/testfiles.h"
#include "examination/zonefile.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using zel::testing::TempDir;
namespace ex = zel::examination;

class ExaminationFuzz : public ::testing::Test {
protected:
    void SetUp() override {
        zel::core::SetConfigDirectory(m_dir.Path());
        zel::core::SetErrorPresenter(&m_reports);
        zel::core::ContinueSwitch() = 1;
    }
    void TearDown() override {
        zel::core::SetErrorPresenter(nullptr);
        zel::core::ContinueSwitch() = 0;
        zel::core::SetConfigDirectory("/etc/zelmora");
    }
    void Put(const std::string& extension, const std::string& bytes) {
        std::ofstream(m_dir.File(std::string("KQWMRTZBALXHPEN") + extension),
                      std::ios::binary | std::ios::trunc)
            << bytes;
    }
    TempDir m_dir;
    zel::core::RecordingPresenter m_reports;
    ex::TestLocation m_where{m_dir.Path() + "/", "KQWMRTZBALXHPEN"};
};

TEST_F(ExaminationFuzz, HeaderFiles) {
    zel::fuzz::Run({"headerfiles", 400, 4096}, [&](const std::string& bytes) {
        m_reports.Clear();
        for (ex::TestType type : ex::kAllTestTypes) {
            Put(ex::Info(type).header, bytes);
            const auto tests = ex::ListTests(type, m_where);
            ASSERT_EQ(tests.size(), bytes.size() / ex::EntrySize(type));
            for (const auto& t : tests) {
                (void)t->Summary();
                (void)t->BlockFields();
                // A trace missing or cut reads zeros; a count beyond the bound is refused.
                if (t->header.sampleCount <= 4096) {
                    ex::TraceData trace;
                    ex::LoadTrace(*t, trace);
                    ASSERT_EQ(trace.leftV.size(), t->header.sampleCount);
                }
            }
            // The spontaneous results are the entries rewritten in place.
            if (type != ex::TestType::Spontaneous) continue;
            auto d = ex::CreateTestDescriptor(type, m_where);
            if (ex::FindTestBySuffix(*d, '0') == ex::TestFileStatus::Ok) {
                ASSERT_EQ(ex::RewriteTestHeader(*d), ex::TestFileStatus::Ok);
            }
        }
    });
}

TEST_F(ExaminationFuzz, ZoneFiles) {
    zel::fuzz::Run({"zonefiles", 1000, 1024}, [&](const std::string& bytes) {
        Put(".CZ0", bytes);
        ex::ZoneList z;
        ex::ReadZoneFile(z, m_where, ".CZ", '0');
        ASSERT_GE(z.count, 0);
        ASSERT_LE(z.count, ex::kMaxZones);
        ex::ZoneList d;
        ex::DecodeZoneFile(bytes, d);
        ASSERT_EQ(d.count, z.count);
        ex::RescaleZones(z, 2000);
        ex::AddZone(z, z.count ? z.start[0] : 0, 77);
        ex::RemoveZoneAt(z, 50);
        ASSERT_LE(z.count, ex::kMaxZones);
    });
}

TEST_F(ExaminationFuzz, EventFiles) {
    zel::display::CreateSharedPens();
    zel::display::RecordingSurface surface;
    zel::display::DeviceContext dc(&surface);
    zel::fuzz::Run({"eventfiles", 1000, 4096}, [&](const std::string& bytes) {
        m_reports.Clear();
        Put(".CE0", bytes);
        ex::EventList list;
        ASSERT_TRUE(ex::ReadEventFile(list, m_where, ".CE", '0'));
        ASSERT_LE(list.EventCount(), ex::kMaxEvents);
        ASSERT_EQ(static_cast<std::size_t>(list.EventCount()),
                  std::min<std::size_t>(bytes.size() / 12, ex::kMaxEvents));
        surface.Clear();
        ex::DrawEventBands(list, dc, 10, 1000, ex::CaloricBandPen);
        std::vector<std::int16_t> curve(50, -1);
        ASSERT_TRUE(
            ex::ReadPendularEventFile(list, curve, 50, ex::TestFilePath(m_where, ".CE", '0')));
        ASSERT_EQ(curve.size(), 50u);
        ex::DrawEventBands(list, dc, 10, 333, ex::PendularBandPen);
    });
}

}  // namespace
