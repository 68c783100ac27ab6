#pragma once
// The retained values of a spontaneous test: what the results dialog shows in its three
// fields, fills from one direction, and stores in the test's header entry.

#include "examination/testfiles.h"
#include "spontaneous/analysis.h"

#include <string>

namespace zel::spontaneous {

inline constexpr std::size_t kRetainedFieldChars = 18;

struct RetainedFields {
    std::string amplitude;  // "Amplitude [°]"
    std::string velocity;   // "Vitesse [°/sec]"
    std::string frequency;  // "Fréquence [N/30sec]"
};

// The values stored in the block, "%.2f".
RetainedFields StoredFields(const examination::SpontaneousBlock& block);
// "Droite" or "Gauche": that direction's figures, "%.2f"; the block takes its beat count.
RetainedFields DirectionFields(const DirectionResult& d, examination::SpontaneousBlock& block);

enum class AcceptResult {
    Stored,
    NotANumber,  // a field holds no number: nothing is stored
    NotWritten,  // the header entry could not be rewritten (reported)
};

// "Accepter": the three fields (each at most 18 characters) into the block, result state 1,
// the header entry rewritten in place.
AcceptResult AcceptRetained(examination::SpontaneousTest& test, const RetainedFields& fields);

}  // namespace zel::spontaneous
