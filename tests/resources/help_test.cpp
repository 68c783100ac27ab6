// The help viewer follows relative links between the pages: a renamed page or anchor would
// leave the operator on an empty page.

#include "common/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

const std::filesystem::path kHelp = std::filesystem::path(zel::testing::SourceDir()) /
                                    "resources" / "help";

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(Help, EntryPagesExist) {
    EXPECT_TRUE(std::filesystem::is_regular_file(kHelp / "index.html"));
    EXPECT_TRUE(std::filesystem::is_regular_file(kHelp / "aide.html"));
    EXPECT_TRUE(std::filesystem::is_regular_file(kHelp / "style.css"));
}

TEST(Help, EveryLinkReachesAPageAndAnchor) {
    const std::regex href("href=\"([^\"#]*)(#([^\"]*))?\"");
    int links = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kHelp)) {
        if (entry.path().extension() != ".html") continue;
        const std::string text = Slurp(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), href), end; it != end; ++it) {
            ++links;
            const std::string target = (*it)[1];
            EXPECT_EQ(target.find(':'), std::string::npos)
                << entry.path().filename() << ": links stay local: " << target;
            const std::filesystem::path page = target.empty() ? entry.path() : kHelp / target;
            ASSERT_TRUE(std::filesystem::is_regular_file(page))
                << entry.path().filename() << " -> " << target;
            if ((*it)[3].matched) {
                EXPECT_NE(Slurp(page).find("id=\"" + (*it)[3].str() + "\""), std::string::npos)
                    << entry.path().filename() << " -> " << (*it)[0];
            }
        }
    }
    EXPECT_GT(links, 20);
}

}  // namespace
