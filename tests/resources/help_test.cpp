// The help viewer follows relative links between the pages: a renamed page or anchor would
// leave the operator on an empty page.

#include "common/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::filesystem::path kHelp =
    std::filesystem::path(zel::testing::SourceDir()) / "resources" / "help";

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
    int links = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kHelp)) {
        if (entry.path().extension() != ".html") continue;
        const std::string text = Slurp(entry.path());
        const std::string from = entry.path().filename().string();
        for (std::size_t at = text.find("href=\""); at != std::string::npos;
             at = text.find("href=\"", at + 1)) {
            const std::size_t begin = at + 6;
            const std::size_t close = text.find('"', begin);
            ASSERT_NE(close, std::string::npos) << from;
            const std::string link = text.substr(begin, close - begin);
            ++links;
            EXPECT_EQ(link.find(':'), std::string::npos) << from << ": links stay local: " << link;
            const std::size_t hash = link.find('#');
            const std::string target = link.substr(0, hash);
            const std::filesystem::path page = target.empty() ? entry.path() : kHelp / target;
            ASSERT_TRUE(std::filesystem::is_regular_file(page)) << from << " -> " << link;
            if (hash != std::string::npos) {
                EXPECT_NE(Slurp(page).find("id=\"" + link.substr(hash + 1) + "\""),
                          std::string::npos)
                    << from << " -> " << link;
            }
        }
    }
    EXPECT_GT(links, 20);
}

}  // namespace
