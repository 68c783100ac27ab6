#pragma once
// A document title and an outline (bookmarks) for a PDF file, added as an incremental update:
// the original bytes stay as they are and a new catalog, outline, information dictionary and
// cross-reference section follow them. Qt's PDF writer has no outline of its own.

#include <string>
#include <vector>

namespace zel::printing {

struct PdfBookmark {
    std::string title;  // UTF-8
    int page = 1;       // 1-based
};

// False, with pdf untouched and the reason in error, for a file this cannot follow (a
// cross-reference stream, no catalog, a bookmark beyond the last page).
bool AddPdfOutline(std::string& pdf, const std::string& title,
                   const std::vector<PdfBookmark>& bookmarks, std::string* error = nullptr);

// The same on a file, replaced whole.
bool AddPdfOutlineToFile(const std::string& path, const std::string& title,
                         const std::vector<PdfBookmark>& bookmarks, std::string* error = nullptr);

// What a reader needs of a PDF file to follow its outline: its pages in order and the top
// level of its outline with the page each item leads to, as the last update left them.
struct PdfOutlineView {
    std::string title;  // UTF-8, from the information dictionary
    int pages = 0;
    std::vector<PdfBookmark> bookmarks;
};
bool ReadPdfOutline(const std::string& pdf, PdfOutlineView& out, std::string* error = nullptr);

}  // namespace zel::printing
