#pragma once
// Stored spontaneous tests of a patient of the test's own, with saw-tooth nystagmus of known
// beats, and result sets opened on them.

#include "examination/fixture.h"
#include "nystagmus/signals.h"
#include "results/editing.h"
#include "spontaneous/analysis.h"
#include "spontaneous/positions.h"

#include <memory>
#include <string>
#include <vector>

namespace zel::spontaneous::testing {

inline constexpr float kFactor = 0.1f;  // degrees per tracker unit

class SpontaneousTest : public examination::testing::ExaminationTest {
protected:
    // Beats rising 2 units a sample for 20 samples (slope +2), or falling (slope -2), from
    // tracker value 1000.
    static std::vector<std::int16_t> Nystagmus(int teeth, bool rising = true) {
        auto s = nystagmus::testing::SawTooth(nystagmus::testing::RiseByTwo(), teeth, 1000);
        if (!rising)
            for (auto& x : s) x = static_cast<std::int16_t>(2000 - x);
        return s;
    }

    // Saves a test whose every array holds the signal; returns its suffix.
    char SaveSignal(const std::vector<std::int16_t>& s, const std::string& position,
                    std::uint32_t flags = examination::kRightEye | examination::kHorizontal) {
        examination::SpontaneousTest t(m_where);
        t.header.sampleCount = static_cast<std::uint32_t>(s.size());
        t.header.signalFlags = flags;
        t.header.factorRightH = t.header.factorRightV = kFactor;
        t.header.factorLeftH = t.header.factorLeftV = kFactor;
        SetPosition(t.block, position);
        const examination::TraceArrays a{s.data(), s.data(), s.data(), s.data(), s.size()};
        EXPECT_EQ(examination::SaveTest(t, a, {}, examination::testing::kMonday12March2001Noon),
                  examination::TestFileStatus::Ok);
        return t.header.SuffixChar();
    }

    std::unique_ptr<examination::SpontaneousTest> Find(char suffix) {
        auto t = std::make_unique<examination::SpontaneousTest>(m_where);
        EXPECT_EQ(examination::FindTestBySuffix(*t, suffix), examination::TestFileStatus::Ok);
        return t;
    }

    // A result set opened on a stored test as the workstation opens it, analysed.
    std::unique_ptr<SpontaneousResults> Open(char suffix, std::uint32_t signal = 0) {
        auto r = std::make_unique<SpontaneousResults>();
        r->slot = 0;
        r->SetTest(Find(suffix));
        r->signalFlags = signal ? signal : r->Test()->header.signalFlags;
        EXPECT_TRUE(results::LoadResultSet(*r));
        AnalyseSpontaneous(*r, nystagmus::ToleranceSettings{});
        return r;
    }
};

}  // namespace zel::spontaneous::testing
