#include "spontaneous/retained.h"

#include "core/config.h"
#include "display/graph.h"

namespace zel::spontaneous {

namespace {

std::string Two(float v) {
    return display::FormatFixed(static_cast<double>(v), 2);
}

bool Read(const std::string& field, float& out) {
    return core::ScanFloat(std::string_view(field).substr(0, kRetainedFieldChars), out);
}

}  // namespace

RetainedFields StoredFields(const examination::SpontaneousBlock& b) {
    return {Two(b.amplitude), Two(b.velocity), Two(b.frequency)};
}

RetainedFields DirectionFields(const DirectionResult& d, examination::SpontaneousBlock& block) {
    block.beatCount = d.count;
    return {Two(d.amplitude), Two(d.velocity), Two(d.frequency)};
}

AcceptResult AcceptRetained(examination::SpontaneousTest& test, const RetainedFields& f) {
    float amplitude = 0.0f, velocity = 0.0f, frequency = 0.0f;
    // A field that is no number would silently store 0 as the position's result.
    if (!Read(f.amplitude, amplitude) || !Read(f.velocity, velocity) ||
        !Read(f.frequency, frequency))
        return AcceptResult::NotANumber;
    examination::SpontaneousBlock saved = test.block;
    test.block.amplitude = amplitude;
    test.block.velocity = velocity;
    test.block.frequency = frequency;
    test.block.resultState = 1;
    if (examination::RewriteTestHeader(test) != examination::TestFileStatus::Ok) {
        test.block = saved;
        return AcceptResult::NotWritten;
    }
    return AcceptResult::Stored;
}

}  // namespace zel::spontaneous
