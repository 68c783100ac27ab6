// The outline and title added to a PDF file as an incremental update, on a small file of the
// shape Qt's PDF writer gives (classic cross-reference table, a flat page tree).
#include "printing/pdfoutline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zel::printing {
namespace {

// Three pages; objects 1 catalog, 2 info, 3 pages, 4 5 6 the pages.
std::string ThreePages() {
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> at(7, 0);
    auto obj = [&](int n, const std::string& body) {
        at[static_cast<std::size_t>(n)] = pdf.size();
        pdf += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    };
    obj(1, "<<\n/Type /Catalog\n/Pages 3 0 R\n>>");
    obj(2, "<<\n/Title (Zelmora)\n/Producer (Qt 6.4.2)\n>>");
    obj(3, "<<\n/Type /Pages\n/Kids \n[\n4 0 R\n5 0 R\n6 0 R\n]\n/Count 3\n>>");
    for (int n = 4; n <= 6; ++n) obj(n, "<<\n/Type /Page\n/Parent 3 0 R\n>>");
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 7\n0000000000 65535 f \n";
    char line[32];
    for (int n = 1; n <= 6; ++n) {
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", at[static_cast<std::size_t>(n)]);
        pdf += line;
    }
    pdf += "trailer\n<<\n/Size 7\n/Info 2 0 R\n/Root 1 0 R\n>>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Every entry of the last cross-reference section points at its object.
void ExpectLastXrefSound(const std::string& pdf) {
    const std::size_t sx = pdf.rfind("startxref");
    const std::size_t xref = std::strtoul(pdf.c_str() + sx + 9, nullptr, 10);
    ASSERT_EQ(pdf.compare(xref, 4, "xref"), 0);
    const char* p = pdf.c_str() + xref + 4;
    int first = 0, count = 0, used = 0;
    int entries = 0;
    while (std::sscanf(p, " %d %d%n", &first, &count, &used) == 2 && used > 0) {
        p += used;
        while (*p == '\n' || *p == '\r' || *p == ' ') ++p;
        for (int i = 0; i < count; ++i, p += 20) {
            const std::size_t off = std::strtoul(p, nullptr, 10);
            const std::string head = std::to_string(first + i) + " 0 obj";
            EXPECT_EQ(pdf.compare(off, head.size(), head), 0) << head;
            ++entries;
        }
        used = 0;
    }
    EXPECT_GT(entries, 0);
    EXPECT_NE(pdf.find("/Prev", sx > 200 ? sx - 200 : 0), std::string::npos);
}

TEST(PdfOutline, TitleAndBookmarksToTheirPages) {
    std::string pdf = ThreePages();
    const std::string original = pdf;
    ASSERT_TRUE(AddPdfOutline(pdf, "DUPONT Jean - 12/03/2001",
                              {{"Pendulaire", 1}, {"Calorique", 1}, {"Saccade", 3}}));
    EXPECT_EQ(pdf.compare(0, original.size(), original), 0);  // an update, the file kept
    ExpectLastXrefSound(pdf);
    PdfOutlineView v;
    ASSERT_TRUE(ReadPdfOutline(pdf, v));
    EXPECT_EQ(v.title, "DUPONT Jean - 12/03/2001");
    EXPECT_EQ(v.pages, 3);
    ASSERT_EQ(v.bookmarks.size(), 3u);
    EXPECT_EQ(v.bookmarks[0].title, "Pendulaire");
    EXPECT_EQ(v.bookmarks[1].page, 1);
    EXPECT_EQ(v.bookmarks[2].title, "Saccade");
    EXPECT_EQ(v.bookmarks[2].page, 3);
    EXPECT_NE(pdf.find("/Producer (Qt 6.4.2)", original.size()), std::string::npos);
}

TEST(PdfOutline, AccentedTitlesRoundTrip) {
    std::string pdf = ThreePages();
    ASSERT_TRUE(AddPdfOutline(pdf, "MÜLLER Hélène", {{"Spontané", 2}}));
    PdfOutlineView v;
    ASSERT_TRUE(ReadPdfOutline(pdf, v));
    EXPECT_EQ(v.title, "MÜLLER Hélène");
    ASSERT_EQ(v.bookmarks.size(), 1u);
    EXPECT_EQ(v.bookmarks[0].title, "Spontané");
    EXPECT_EQ(v.bookmarks[0].page, 2);
}

TEST(PdfOutline, ASecondUpdateReplacesTheFirst) {
    std::string pdf = ThreePages();
    ASSERT_TRUE(AddPdfOutline(pdf, "A", {{"Pendulaire", 1}}));
    ASSERT_TRUE(AddPdfOutline(pdf, "B", {{"Poursuite", 2}, {"Saccade", 3}}));
    ExpectLastXrefSound(pdf);
    PdfOutlineView v;
    ASSERT_TRUE(ReadPdfOutline(pdf, v));
    EXPECT_EQ(v.title, "B");
    ASSERT_EQ(v.bookmarks.size(), 2u);
    EXPECT_EQ(v.bookmarks[0].title, "Poursuite");
}

TEST(PdfOutline, RefusedFilesAreLeftAlone) {
    for (std::string bad : {std::string("not a pdf"), std::string("%PDF-1.5\nstartxref\n9\n%%EOF"),
                            ThreePages().substr(0, 300)}) {
        const std::string before = bad;
        std::string error;
        EXPECT_FALSE(AddPdfOutline(bad, "T", {}, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(bad, before);
    }
    std::string pdf = ThreePages();
    std::string error;
    EXPECT_FALSE(AddPdfOutline(pdf, "T", {{"Pursuit", 4}}, &error));
    EXPECT_EQ(pdf, ThreePages());
}

}  // namespace
}  // namespace zel::printing
