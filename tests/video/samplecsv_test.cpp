// Sample CSV: the layout the sessions write, and the column the readers take.
#include "video/samplecsv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zel::video;

namespace {

TEST(SampleCsv, HeaderThenOneLineASample) {
    EXPECT_EQ(FormatSampleCsv({10, -3}, {20, 7}), "sample,horizontal,vertical\n0,10,20\n1,-3,7\n");
    // A further column shorter than the samples is filled with 0.
    EXPECT_EQ(FormatSampleCsv({1, 2}, {3, 4}, {{"chair", {1000}}}),
              "sample,horizontal,vertical,chair\n0,1,3,1000\n1,2,4,0\n");
    EXPECT_EQ(FormatSampleCsv({}, {}), "sample,horizontal,vertical\n");
}

struct ReadCase {
    const char* name;
    std::string text;
    std::string column;
    std::vector<std::int16_t> samples;
    std::string error;  // a part of it; empty: success
    bool badColumn = false;
};

class ReadColumn : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadColumn, TakesTheEyePositionOrTheColumnAsked) {
    const ReadCase& c = GetParam();
    const SampleRead r = ReadSampleColumn(c.text, c.column);
    EXPECT_EQ(r.samples, c.samples);
    EXPECT_EQ(r.badColumn, c.badColumn);
    if (c.error.empty()) {
        EXPECT_EQ(r.error, "");
    } else {
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
}

const std::string kSession = "sample,horizontal,vertical\n0,10,20\n1,11,21\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadColumn,
    ::testing::Values(
        ReadCase{"HorizontalByDefault", kSession, "", {10, 11}, ""},
        ReadCase{"ByName", kSession, "Vertical", {20, 21}, ""},
        ReadCase{"ByNumber", kSession, "0", {0, 1}, ""},
        ReadCase{"BeyondTheColumns", kSession, "3", {}, "3 columns", true},
        ReadCase{"UnknownName", kSession, "chair", {}, "3 columns", true},
        ReadCase{"FormerRecordLayout", "sample,x,y\n0,5,6\n1,7,8\n", "", {5, 7}, ""},
        ReadCase{
            "ChairColumn", "sample,horizontal,vertical,chair\n0,1,2,980\n", "chair", {980}, ""},
        ReadCase{"OneColumnWithAHeading", "position\n1\n-2\n", "", {1, -2}, ""},
        ReadCase{"OneColumnNoHeader", "1\n2\n", "", {1, 2}, ""},
        ReadCase{"NoHeaderSeveralColumns", "0,1\n1,2\n", "", {}, "no header"},
        ReadCase{"NoHeaderColumnAsked", "0,1\n1,2\n", "1", {1, 2}, ""},
        ReadCase{"NameWithoutHeader", "0,1\n1,2\n", "horizontal", {}, "no header", true},
        ReadCase{"NoEyeColumn", "a,b\n1,2\n", "", {}, "no horizontal column"},
        ReadCase{"Blanks", "1  2\n3 4\n", "1", {2, 4}, ""},
        ReadCase{"SemicolonsTabsAndCarriageReturns", "h;v\tc\r\n1; 2\t3\r\n", "v", {2}, ""},
        ReadCase{
            "CommentsAndBlankLines", "# made by hand\n\nhorizontal\n5\n\n# end\n", "", {5}, ""},
        ReadCase{"NotANumber", "h\n1\nabc\n", "", {}, "line 3"},
        ReadCase{"NotSixteenBits", "h\n40000\n", "", {}, "line 2"},
        ReadCase{"ColumnMissingOnALine", "sample,horizontal\n0\n", "", {}, "line 2"},
        ReadCase{"Empty", "", "", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
