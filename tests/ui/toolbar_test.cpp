#include "ui/childwindow.h"
#include "ui/toolbar.h"

#include "common/qtapp.h"

#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

using namespace zel::ui;

namespace {

TEST(ButtonBar, CheckButtonsShowTheirStateNotTheirClicks) {
    zel::testing::TestApp();
    std::vector<std::uint32_t> sent;
    ButtonBar bar(ToolBarTemplate{"bitmap103.png", {{40018, false, "save"}, {0, false, ""},
                                                    {40012, true, "gain"}}},
                  [&sent](std::uint32_t id) { sent.push_back(id); });
    ASSERT_NE(bar.Button(40012), nullptr);
    EXPECT_EQ(bar.Button(0), nullptr);
    EXPECT_TRUE(bar.Click(40012));
    EXPECT_FALSE(bar.IsChecked(40012));  // pressed only once the state says so
    bar.SetChecked(40012, true);
    EXPECT_TRUE(bar.IsChecked(40012));
    EXPECT_TRUE(bar.Click(40012));
    EXPECT_TRUE(bar.IsChecked(40012));
    bar.EnableButton(40018, false);
    EXPECT_FALSE(bar.Click(40018));
    EXPECT_EQ(sent, (std::vector<std::uint32_t>{40012, 40012}));
    EXPECT_EQ(bar.Button(40018)->size(), QSize(kToolButtonSize + 6, kToolButtonSize + 6));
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
