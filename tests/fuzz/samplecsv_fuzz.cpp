// A sample CSV of any text, the column asked for by name, by number or not at all: a file read
// gives no more samples than it has lines, and what is read writes back and reads the same.
//
// Input: a byte choosing the column (0 none, 1 "horizontal", 2 "vertical", 3 "chair", else its
// number modulo 8), then the file's text.

#include "fuzz/target.h"
#include "video/samplecsv.h"

#include <algorithm>

namespace {

using zel::fuzz::Require;
using zel::fuzz::Take;
namespace video = zel::video;

std::string Column(std::string_view& in) {
    const std::string_view c = Take(in, 1);
    const int n = c.empty() ? 0 : static_cast<unsigned char>(c[0]);
    switch (n) {
        case 0:
            return {};
        case 1:
            return "horizontal";
        case 2:
            return "vertical";
        case 3:
            return "chair";
        default:
            return std::to_string(n % 8);
    }
}

}  // namespace

ZEL_FUZZ_TARGET(data, size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string column = Column(in);
    const video::SampleRead read = video::ReadSampleColumn(in, column);
    if (!read.error.empty()) return 0;
    Require(!read.badColumn, "a column not in the file is an error");
    const auto lines = static_cast<std::size_t>(std::count(in.begin(), in.end(), '\n')) + 1;
    Require(read.samples.size() <= lines, "no more samples than lines");
    const video::SampleRead again =
        video::ReadSampleColumn(video::FormatSampleCsv(read.samples, read.samples));
    Require(again.error.empty() && again.samples == read.samples,
            "samples read write back and read the same");
    return 0;
}
