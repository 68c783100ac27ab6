#include "printing/pdfoutline.h"

#include "platform/files.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace zel::printing {
namespace {

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

bool IsDelimiter(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == '<' || c == '>' || c == '[' ||
           c == ']' || c == '/' || c == '(' || c == ')';
}

// The text of the last definition of object n (generation 0) between "obj" and "endobj": an
// incremental update redefines an object further down the file.
std::optional<std::string_view> ObjectBody(std::string_view pdf, long n) {
    const std::string head = std::to_string(n) + " 0 obj";
    std::size_t at = pdf.rfind(head);
    while (at != std::string_view::npos) {
        const bool starts = at == 0 || std::isspace(static_cast<unsigned char>(pdf[at - 1]));
        const std::size_t after = at + head.size();
        if (starts && (after >= pdf.size() || IsDelimiter(pdf[after]))) {
            const std::size_t end = pdf.find("endobj", after);
            if (end == std::string_view::npos) return std::nullopt;
            return pdf.substr(after, end - after);
        }
        if (at == 0) break;
        at = pdf.rfind(head, at - 1);
    }
    return std::nullopt;
}

// The dictionary "<< ... >>" that opens text, nested dictionaries included.
std::optional<std::string_view> Dictionary(std::string_view text) {
    const std::size_t open = text.find("<<");
    if (open == std::string_view::npos) return std::nullopt;
    int depth = 0;
    for (std::size_t i = open; i + 1 < text.size(); ++i) {
        if (text[i] == '(') {  // a literal string may hold brackets
            for (++i; i < text.size() && text[i] != ')'; ++i)
                if (text[i] == '\\') ++i;
        } else if (text[i] == '<' && text[i + 1] == '<') {
            ++depth;
            ++i;
        } else if (text[i] == '>' && text[i + 1] == '>') {
            if (--depth == 0) return text.substr(open, i + 2 - open);
            ++i;
        }
    }
    return std::nullopt;
}

// Where the value of /Key starts in a dictionary, npos when absent.
std::size_t KeyValue(std::string_view dict, std::string_view key) {
    const std::string name = "/" + std::string(key);
    for (std::size_t at = dict.find(name); at != std::string_view::npos;
         at = dict.find(name, at + 1)) {
        const std::size_t after = at + name.size();
        if (after < dict.size() && !IsDelimiter(dict[after])) continue;
        std::size_t v = after;
        while (v < dict.size() && std::isspace(static_cast<unsigned char>(dict[v]))) ++v;
        return v;
    }
    return std::string_view::npos;
}

// "/Key N 0 R": N.
std::optional<long> Reference(std::string_view dict, std::string_view key) {
    const std::size_t v = KeyValue(dict, key);
    if (v == std::string_view::npos) return std::nullopt;
    const std::string rest(dict.substr(v, 32));
    long n = 0, g = 0;
    char r = 0;
    if (std::sscanf(rest.c_str(), "%ld %ld %c", &n, &g, &r) != 3 || r != 'R') return std::nullopt;
    return n;
}

std::optional<long> Integer(std::string_view dict, std::string_view key) {
    const std::size_t v = KeyValue(dict, key);
    if (v == std::string_view::npos) return std::nullopt;
    const std::string rest(dict.substr(v, 24));
    char* end = nullptr;
    const long n = std::strtol(rest.c_str(), &end, 10);
    if (end == rest.c_str()) return std::nullopt;
    return n;
}

// The objects of the references in "[ a 0 R b 0 R ]" at the value of /Key.
std::vector<long> References(std::string_view dict, std::string_view key) {
    std::vector<long> refs;
    std::size_t v = KeyValue(dict, key);
    if (v == std::string_view::npos || dict[v] != '[') return refs;
    const std::size_t end = dict.find(']', v);
    if (end == std::string_view::npos) return refs;
    const std::string list(dict.substr(v + 1, end - v - 1));
    const char* p = list.c_str();
    long n = 0, g = 0;
    int used = 0;
    while (std::sscanf(p, " %ld %ld R%n", &n, &g, &used) == 2 && used > 0) {
        refs.push_back(n);
        p += used;
        used = 0;
    }
    return refs;
}

// The page objects in order, through nested page trees; empty on a loop or a missing node.
bool CollectPages(std::string_view pdf, long node, std::vector<long>& pages, int depth) {
    if (depth > 32) return false;
    const auto body = ObjectBody(pdf, node);
    if (!body) return false;
    const auto dict = Dictionary(*body);
    if (!dict) return false;
    const std::size_t type = KeyValue(*dict, "Type");
    if (type != std::string_view::npos && dict->substr(type, 6) == "/Pages") {
        for (long kid : References(*dict, "Kids"))
            if (!CollectPages(pdf, kid, pages, depth + 1)) return false;
        return true;
    }
    pages.push_back(node);
    return true;
}

// A text string in UTF-16BE with its byte-order mark, as a hexadecimal string.
std::string TextString(const std::string& utf8) {
    std::string out = "<FEFF";
    char hex[8];
    auto unit = [&](unsigned u) {
        std::snprintf(hex, sizeof hex, "%04X", u & 0xFFFFu);
        out += hex;
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        unsigned cp = 0xFFFD;
        int len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 && i + 1 < utf8.size()) {
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            len = 2;
        } else if ((c >> 4) == 0xE && i + 2 < utf8.size()) {
            cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            len = 3;
        } else if ((c >> 3) == 0x1E && i + 3 < utf8.size()) {
            cp = ((c & 0x07u) << 18) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 12) |
                 ((static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 3]) & 0x3Fu);
            len = 4;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
        i += static_cast<std::size_t>(len);
    }
    return out + ">";
}

// The UTF-8 of a text string (hexadecimal UTF-16BE or a plain literal).
std::string ReadTextString(std::string_view dict, std::string_view key) {
    const std::size_t v = KeyValue(dict, key);
    if (v == std::string_view::npos) return {};
    std::string out;
    if (dict[v] == '(') {
        for (std::size_t i = v + 1; i < dict.size() && dict[i] != ')'; ++i) {
            if (dict[i] == '\\' && i + 1 < dict.size()) ++i;
            out += dict[i];
        }
        return out;
    }
    if (dict[v] != '<') return {};
    const std::size_t end = dict.find('>', v);
    if (end == std::string_view::npos) return {};
    std::string hex(dict.substr(v + 1, end - v - 1));
    std::vector<unsigned> units;
    for (std::size_t i = 0; i + 4 <= hex.size(); i += 4)
        units.push_back(static_cast<unsigned>(std::strtoul(hex.substr(i, 4).c_str(), nullptr, 16)));
    std::size_t i = (!units.empty() && units[0] == 0xFEFF) ? 1 : 0;
    for (; i < units.size(); ++i) {
        unsigned cp = units[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units.size())
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// The dictionary without the entries of those keys (values: a reference, a name, a string or
// a number; enough for the catalog and information dictionaries of our files).
std::string WithoutKeys(std::string_view dict, std::initializer_list<std::string_view> keys) {
    std::string d(dict.substr(2, dict.size() - 4));  // inside << >>
    for (std::string_view key : keys) {
        const std::size_t v = KeyValue(d, key);
        if (v == std::string::npos) continue;
        const std::size_t start = d.rfind('/', v - 1);
        std::size_t end = v;
        if (d[v] == '(') {
            for (++end; end < d.size() && d[end] != ')'; ++end)
                if (d[end] == '\\') ++end;
            ++end;
        } else if (d[v] == '<') {
            end = d.find('>', v) + 1;
        } else if (d[v] == '[') {
            end = d.find(']', v) + 1;
        } else {
            long n = 0, g = 0;
            char r = 0;
            int used = 0;
            const std::string rest = d.substr(v, 32);
            if (std::sscanf(rest.c_str(), "%ld %ld %c%n", &n, &g, &r, &used) == 3 && r == 'R')
                end = v + static_cast<std::size_t>(used);
            else
                for (++end; end < d.size() && !IsDelimiter(d[end]); ++end) {
                }
        }
        d.erase(start, std::min(end, d.size()) - start);
    }
    return d;
}

struct Trailer {
    long root = 0, size = 0, prevXref = 0;
    std::optional<long> info;
};

bool ReadTrailer(std::string_view pdf, Trailer& t, std::string* error) {
    const std::size_t sx = pdf.rfind("startxref");
    if (sx == std::string_view::npos) return Fail(error, "no startxref");
    t.prevXref = std::strtol(std::string(pdf.substr(sx + 9, 24)).c_str(), nullptr, 10);
    const std::size_t tr = pdf.rfind("trailer", sx);
    if (tr == std::string_view::npos)
        return Fail(error, "no trailer (a cross-reference stream is not supported)");
    const auto dict = Dictionary(pdf.substr(tr, sx - tr));
    if (!dict) return Fail(error, "unreadable trailer");
    const auto root = Reference(*dict, "Root");
    const auto size = Integer(*dict, "Size");
    if (!root || !size) return Fail(error, "trailer without /Root or /Size");
    t.root = *root;
    t.size = *size;
    t.info = Reference(*dict, "Info");
    return true;
}

}  // namespace

bool AddPdfOutline(std::string& pdf, const std::string& title,
                   const std::vector<PdfBookmark>& bookmarks, std::string* error) {
    Trailer t;
    if (!ReadTrailer(pdf, t, error)) return false;
    const auto catalogBody = ObjectBody(pdf, t.root);
    const auto catalog = catalogBody ? Dictionary(*catalogBody) : std::nullopt;
    if (!catalog) return Fail(error, "no catalog");
    const auto pagesRoot = Reference(*catalog, "Pages");
    std::vector<long> pages;
    if (!pagesRoot || !CollectPages(pdf, *pagesRoot, pages, 0) || pages.empty())
        return Fail(error, "no page tree");
    for (const PdfBookmark& b : bookmarks)
        if (b.page < 1 || b.page > static_cast<int>(pages.size()))
            return Fail(error, "bookmark beyond the last page");

    std::string oldInfo = "";
    if (t.info)
        if (const auto body = ObjectBody(pdf, *t.info))
            if (const auto dict = Dictionary(*body)) oldInfo = WithoutKeys(*dict, {"Title"});

    const long outlines = t.size;
    const long firstItem = outlines + 1;
    const long n = static_cast<long>(bookmarks.size());
    const long info = firstItem + n;
    const long newSize = info + 1;

    std::string update = pdf.empty() || pdf.back() == '\n' ? "" : "\n";
    std::vector<std::pair<long, std::size_t>> offsets;  // object, byte offset
    auto object = [&](long number, const std::string& body) {
        offsets.emplace_back(number, pdf.size() + update.size());
        update += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    auto ref = [](long number) { return std::to_string(number) + " 0 R"; };

    object(t.root, "<<" + WithoutKeys(*catalog, {"Outlines", "PageMode"}) + " /Outlines " +
                       ref(outlines) + (n ? " /PageMode /UseOutlines" : "") + " >>");
    if (n)
        object(outlines, "<< /Type /Outlines /First " + ref(firstItem) + " /Last " +
                             ref(firstItem + n - 1) + " /Count " + std::to_string(n) + " >>");
    else
        object(outlines, "<< /Type /Outlines /Count 0 >>");
    for (long i = 0; i < n; ++i) {
        const PdfBookmark& b = bookmarks[static_cast<std::size_t>(i)];
        std::string item = "<< /Title " + TextString(b.title) + " /Parent " + ref(outlines);
        if (i > 0) item += " /Prev " + ref(firstItem + i - 1);
        if (i + 1 < n) item += " /Next " + ref(firstItem + i + 1);
        item += " /Dest [" + ref(pages[static_cast<std::size_t>(b.page - 1)]) + " /Fit] >>";
        object(firstItem + i, item);
    }
    object(info, "<<" + oldInfo + " /Title " + TextString(title) + " >>");

    const std::size_t xref = pdf.size() + update.size();
    update += "xref\n";
    char line[32];
    for (std::size_t i = 0; i < offsets.size();) {
        // Consecutive object numbers share a subsection.
        std::size_t j = i + 1;
        while (j < offsets.size() && offsets[j].first == offsets[j - 1].first + 1) ++j;
        update += std::to_string(offsets[i].first) + " " + std::to_string(j - i) + "\n";
        for (; i < j; ++i) {
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[i].second);
            update += line;
        }
    }
    update += "trailer\n<< /Size " + std::to_string(newSize) + " /Root " + ref(t.root) + " /Info " +
              ref(info) + " /Prev " + std::to_string(t.prevXref) + " >>\nstartxref\n" +
              std::to_string(xref) + "\n%%EOF\n";
    pdf += update;
    return true;
}

bool AddPdfOutlineToFile(const std::string& path, const std::string& title,
                         const std::vector<PdfBookmark>& bookmarks, std::string* error) {
    const platform::FileContents file = platform::ReadRegularFile(path);
    if (file.result != platform::FileResult::Ok)
        return Fail(error, path + " " + platform::DescribeFileResult(file.result));
    std::string pdf = file.data;
    if (!AddPdfOutline(pdf, title, bookmarks, error)) return false;
    if (!platform::WriteFileAtomic(path, pdf)) return Fail(error, "cannot write " + path);
    return true;
}

bool ReadPdfOutline(const std::string& pdf, PdfOutlineView& out, std::string* error) {
    Trailer t;
    if (!ReadTrailer(pdf, t, error)) return false;
    const auto catalogBody = ObjectBody(pdf, t.root);
    const auto catalog = catalogBody ? Dictionary(*catalogBody) : std::nullopt;
    if (!catalog) return Fail(error, "no catalog");
    std::vector<long> pages;
    const auto pagesRoot = Reference(*catalog, "Pages");
    if (!pagesRoot || !CollectPages(pdf, *pagesRoot, pages, 0)) return Fail(error, "no page tree");
    out = PdfOutlineView{};
    out.pages = static_cast<int>(pages.size());
    if (t.info)
        if (const auto body = ObjectBody(pdf, *t.info))
            if (const auto dict = Dictionary(*body)) out.title = ReadTextString(*dict, "Title");
    const auto outlines = Reference(*catalog, "Outlines");
    if (!outlines) return true;
    const auto rootBody = ObjectBody(pdf, *outlines);
    const auto root = rootBody ? Dictionary(*rootBody) : std::nullopt;
    if (!root) return Fail(error, "unreadable outline");
    std::optional<long> item = Reference(*root, "First");
    for (int guard = 0; item && guard < 10000; ++guard) {
        const auto body = ObjectBody(pdf, *item);
        const auto dict = body ? Dictionary(*body) : std::nullopt;
        if (!dict) return Fail(error, "unreadable outline item");
        PdfBookmark b;
        b.title = ReadTextString(*dict, "Title");
        const std::vector<long> dest = References(*dict, "Dest");
        b.page = 0;
        for (std::size_t p = 0; !dest.empty() && p < pages.size(); ++p)
            if (pages[p] == dest[0]) b.page = static_cast<int>(p) + 1;
        out.bookmarks.push_back(b);
        item = Reference(*dict, "Next");
    }
    return true;
}

}  // namespace zel::printing
