#include "video/tracepainter.h"

#include "display/graph.h"
#include "display/recording.h"
#include "video/acquisition.h"

#include <gtest/gtest.h>

using namespace zel;
using namespace zel::video;
using display::PrimitiveKind;

namespace {

class Trace : public ::testing::Test {
protected:
    void SetUp() override {
        display::CreateSharedPens();
        ResetStream();
        m_dc.Attach(&m_surface);
        // Client 1000 x 500, box 530 x 380: W 800, H 400, band 8 x 530.
        m_painter.Setup(m_dc, 1000, 500, 530, 380, Stream());
    }
    void TearDown() override { ResetStream(); }
    std::vector<display::Primitive> LinesAfter(std::size_t from) const {
        std::vector<display::Primitive> out;
        for (std::size_t i = from; i < m_surface.Primitives().size(); ++i)
            if (m_surface.Primitives()[i].kind == PrimitiveKind::Line)
                out.push_back(m_surface.Primitives()[i]);
        return out;
    }
    display::RecordingSurface m_surface{display::DeviceCaps{1000, 500, 96, 96}};
    display::DeviceContext m_dc;
    TracePainter m_painter;
};

TEST_F(Trace, MappingOfThePlot) {
    EXPECT_EQ(m_painter.PlotWidth(), 800);
    EXPECT_EQ(m_painter.PlotHeight(), 400);
    EXPECT_EQ(m_painter.Band(), 4240);
    // The plot rectangle (0, 0)-(W, 2B) covers 80 % of the client from 10 %.
    EXPECT_EQ(m_dc.LogicalToDevice(display::Point{0, 0}), (display::Point{100, 50}));
    EXPECT_EQ(m_dc.LogicalToDevice(display::Point{800, 8480}), (display::Point{900, 450}));
    EXPECT_EQ(Stream().tracePosition.load(), 1);
    const auto texts = m_surface.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "X"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Y"), texts.end());
}

TEST_F(Trace, SegmentsInBothBandsWithTheTracePen) {
    Stream().tracePosition = 5;
    Stream().publishedX = 1000;
    Stream().publishedY = 600;
    Stream().tracePen = kTracePenGreen;
    const std::size_t from = m_surface.Primitives().size();
    m_painter.Paint(m_dc, Stream());
    auto lines = LinesAfter(from);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].logical, (std::vector<display::Point>{{0, 0}, {5, 1000}}));
    EXPECT_EQ(lines[1].logical, (std::vector<display::Point>{{0, 4240}, {5, 4840}}));
    EXPECT_EQ(lines[0].pen.color, display::Rgb(0, 255, 0));
    // The next paint starts where this one ended.
    Stream().tracePosition = 7;
    Stream().publishedX = 1100;
    const std::size_t next = m_surface.Primitives().size();
    m_painter.Paint(m_dc, Stream());
    EXPECT_EQ(LinesAfter(next)[0].logical, (std::vector<display::Point>{{5, 1000}, {7, 1100}}));
}

TEST_F(Trace, StimulusLineOnlyWhenShown) {
    Stream().tracePosition = 3;
    Stream().stimulusValue = 200;
    std::size_t from = m_surface.Primitives().size();
    m_painter.Paint(m_dc, Stream());
    EXPECT_EQ(LinesAfter(from).size(), 2u);
    Stream().stimulusTrace = 1;
    Stream().tracePosition = 4;
    from = m_surface.Primitives().size();
    m_painter.Paint(m_dc, Stream());
    auto lines = LinesAfter(from);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].logical, (std::vector<display::Point>{{3, 2320}, {4, 2320}}));
    EXPECT_EQ(lines[2].pen, display::SharedPens().yellow);
}

TEST_F(Trace, SweepRestartsPastThePlotWidth) {
    Stream().tracePosition = 801;
    const std::size_t from = m_surface.Primitives().size();
    m_painter.Paint(m_dc, Stream());
    EXPECT_EQ(Stream().tracePosition.load(), 1);
    bool cleared = false;
    for (std::size_t i = from; i < m_surface.Primitives().size(); ++i)
        cleared |= m_surface.Primitives()[i].kind == PrimitiveKind::Rectangle;
    EXPECT_TRUE(cleared);
    EXPECT_EQ(LinesAfter(from)[0].logical.front().x, 0);
}

// The plot's mapping squeezes 8480 logical units into 400 pixels: the texts keep the size of
// the system font all the same, and sit where their logical height says.
TEST_F(Trace, TextsKeepTheirSizeUnderThePlotMapping) {
    m_painter.Paint(m_dc, Stream());
    int texts = 0;
    for (const display::Primitive& p : m_surface.Primitives()) {
        if (p.kind != PrimitiveKind::Text) continue;
        ++texts;
        EXPECT_EQ(p.deviceFont.pixelHeight, 16) << p.text;
        EXPECT_GE(p.box.Height(), 16) << p.text;
    }
    EXPECT_EQ(texts, 3);
    // The duration line ends on the plot's top edge, above it.
    const display::Primitive duration = m_surface.OfKind(PrimitiveKind::Text).back();
    EXPECT_EQ(duration.box.bottom, 50);
}

TEST_F(Trace, DurationText) {
    Stream().sampleIndex = 0;
    m_painter.Paint(m_dc, Stream());
    Stream().sampleIndex = 125;
    m_painter.Paint(m_dc, Stream());
    const auto texts = m_surface.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "  Durée de l'enregist. : 0.0 sec  "),
              texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "  Durée de l'enregist. : 2.5 sec  "),
              texts.end());
}

}  // namespace
