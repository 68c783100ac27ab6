#pragma once
// Sample CSV: the samples of one recording as text, one field a line, with a header naming the
// columns:
//
//   sample,horizontal,vertical[,<more>...]
//   0,2120,1529
//
// sample counts from 0; horizontal and vertical are the stored eye position in tracker units
// (16-bit); a recording may add columns of its own (record-virtual: chair). Readers take the
// eye position by its header name, never by place.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zel::video {

struct SampleColumn {
    std::string name;
    std::vector<std::int32_t> values;  // one a sample; missing values are written as 0
};

std::string FormatSampleCsv(const std::vector<std::int16_t>& horizontal,
                            const std::vector<std::int16_t>& vertical,
                            const std::vector<SampleColumn>& more = {});

// What a reader gets: the samples, or the error (with its line).
struct SampleRead {
    std::vector<std::int16_t> samples;
    std::string error;                // empty on success
    bool badColumn = false;           // the column asked for is not one of the file's
    std::size_t columns = 0;          // of the first line
    std::vector<std::string> header;  // the names, when the file has a header
};

// One column of 16-bit samples from a sample CSV or from any text of one sample a line.
// Fields are separated by ',', ';' or tab (by blanks on a line without any of them); blank
// lines and lines starting with '#' are skipped. A first line holding anything but numbers is
// the header. `column` is a column number (from 0) or a header name (case ignored); empty
// takes the eye position: the column "horizontal" (or "x"), or the only column of the file.
SampleRead ReadSampleColumn(std::string_view text, std::string_view column = {});

}  // namespace zel::video
