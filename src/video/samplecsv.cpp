#include "video/samplecsv.h"

#include "core/config.h"
#include "core/textfields.h"

#include <optional>

namespace zel::video {

namespace {

bool AllNumbers(const std::vector<std::string_view>& fields) {
    for (std::string_view f : fields) {
        double v = 0;
        if (!core::ParseField(f, v)) return false;
    }
    return true;
}

std::optional<std::size_t> Named(const std::vector<std::string_view>& header,
                                 std::string_view name) {
    for (std::size_t i = 0; i < header.size(); ++i)
        if (core::EqualsNoCase(header[i], name)) return i;
    return std::nullopt;
}

// The column to read: from the caller's choice, else the eye position by the header.
std::optional<std::size_t> ChooseColumn(std::string_view column,
                                        const std::vector<std::string_view>& header,
                                        std::size_t columns, SampleRead& r) {
    const std::string count = std::to_string(columns) + (columns == 1 ? " column" : " columns");
    if (!column.empty()) {
        std::size_t index = 0;
        std::optional<std::size_t> chosen;
        if (core::ParseField(column, index))
            chosen = index;
        else if (!header.empty())
            chosen = Named(header, column);
        if (!chosen || *chosen >= columns) {
            r.badColumn = true;
            r.error = "the file has " + count + (header.empty() ? " and no header" : "");
            return std::nullopt;
        }
        return chosen;
    }
    if (!header.empty()) {
        if (auto h = Named(header, "horizontal")) return h;
        if (auto x = Named(header, "x")) return x;  // the first sample files of record
    }
    if (columns == 1) return 0;
    r.error = count + (header.empty() ? " and no header" : " and no horizontal column") +
              ": choose one with --column";
    return std::nullopt;
}

}  // namespace

std::string FormatSampleCsv(const std::vector<std::int16_t>& horizontal,
                            const std::vector<std::int16_t>& vertical,
                            const std::vector<SampleColumn>& more) {
    std::string out = "sample,horizontal,vertical";
    for (const SampleColumn& c : more) out += "," + c.name;
    out += "\n";
    const std::size_t n = horizontal.size();
    for (std::size_t i = 0; i < n; ++i) {
        out += std::to_string(i);
        out += ",";
        out += std::to_string(horizontal[i]);
        out += ",";
        out += std::to_string(i < vertical.size() ? vertical[i] : 0);
        for (const SampleColumn& c : more) {
            out += ",";
            out += std::to_string(i < c.values.size() ? c.values[i] : 0);
        }
        out += "\n";
    }
    return out;
}

SampleRead ReadSampleColumn(std::string_view text, std::string_view column) {
    SampleRead r;
    std::vector<std::string_view> header;
    std::optional<std::size_t> chosen;
    int lineNo = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNo;
        const std::string_view line = core::TrimBlanks(raw);
        if (line.empty() || line.front() == '#') continue;
        const std::vector<std::string_view> f = core::TextFields(line);
        if (!chosen) {
            // The first line: a header, or the first samples.
            const bool isHeader = !AllNumbers(f);
            if (isHeader) {
                header = f;
                r.header.assign(f.begin(), f.end());
            }
            r.columns = f.size();
            chosen = ChooseColumn(column, header, f.size(), r);
            if (!chosen) {
                r.samples.clear();
                return r;
            }
            if (isHeader) continue;
        }
        std::int16_t v = 0;
        if (*chosen >= f.size() || !core::ParseField(f[*chosen], v)) {
            r.error = "line " + std::to_string(lineNo) + ": not a 16-bit sample";
            r.samples.clear();
            return r;
        }
        r.samples.push_back(v);
    }
    return r;
}

}  // namespace zel::video
