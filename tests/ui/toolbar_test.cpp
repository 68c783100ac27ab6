#include "ui/toolbar.h"
#include "core/commandids.h"
#include "ui/childwindow.h"

#include "common/qtapp.h"

#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

using namespace zel::ui;

namespace {

TEST(ButtonBar, CheckButtonsShowTheirStateNotTheirClicks) {
    zel::testing::TestApp();
    std::vector<std::uint32_t> sent;
    ButtonBar bar(ToolBarTemplate{"bitmap103.png",
                                  {{zel::core::kCmdVideoSaveClose, false, "save"},
                                   {0, false, ""},
                                   {zel::core::kCmdVideoGain, true, "gain"}}},
                  [&sent](std::uint32_t id) { sent.push_back(id); });
    ASSERT_NE(bar.Button(zel::core::kCmdVideoGain), nullptr);
    EXPECT_EQ(bar.Button(0), nullptr);
    EXPECT_TRUE(bar.Click(zel::core::kCmdVideoGain));
    EXPECT_FALSE(bar.IsChecked(zel::core::kCmdVideoGain));  // pressed only once the state says so
    bar.SetChecked(zel::core::kCmdVideoGain, true);
    EXPECT_TRUE(bar.IsChecked(zel::core::kCmdVideoGain));
    EXPECT_TRUE(bar.Click(zel::core::kCmdVideoGain));
    EXPECT_TRUE(bar.IsChecked(zel::core::kCmdVideoGain));
    bar.EnableButton(zel::core::kCmdVideoSaveClose, false);
    EXPECT_FALSE(bar.Click(zel::core::kCmdVideoSaveClose));
    EXPECT_EQ(sent,
              (std::vector<std::uint32_t>{zel::core::kCmdVideoGain, zel::core::kCmdVideoGain}));
    EXPECT_EQ(bar.Button(zel::core::kCmdVideoSaveClose)->size(),
              QSize(kToolButtonSize + 6, kToolButtonSize + 6));
}

TEST(ButtonBar, MissingPictureShowsTheTip) {
    zel::testing::TestApp();
    ButtonBar bar(ToolBarTemplate{"nosuchstrip.png", {{1, false, "record"}}}, nullptr);
    EXPECT_TRUE(bar.Button(1)->icon().isNull());
    EXPECT_EQ(bar.Button(1)->text(), "record");
}

TEST(WindowClasses, RegisterOnceUnregisterOnce) {
    WindowClassRegistry r;
    EXPECT_TRUE(r.Register("NYST"));
    EXPECT_FALSE(r.Register("NYST"));
    EXPECT_TRUE(r.Exists("NYST"));
    EXPECT_FALSE(r.Exists("nyst"));
    EXPECT_TRUE(r.Unregister("NYST"));
    EXPECT_FALSE(r.Unregister("NYST"));
    EXPECT_FALSE(r.Exists("NYST"));
}

}  // namespace
