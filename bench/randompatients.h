#pragma once
// The record file of a large patient database with random names, for the benchmarks.

#include "patients/database.h"

#include <cstring>
#include <functional>
#include <random>
#include <string>

namespace zel::bench {

// n records with names of 8 capitals, first names of 6 small letters and unique names of 15
// capitals, drawn from `seed` in that order; `more` fills in the rest of record i.
inline std::string RandomPatientImage(
    int n, unsigned seed,
    const std::function<void(patients::PatientRecord&, int i, const std::string& unique)>& more =
        {}) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> letter(0, 25);
    std::string image(static_cast<std::size_t>(n) * patients::kRecordSize, '\0');
    for (int i = 0; i < n; ++i) {
        patients::PatientRecord r;
        std::string name, first, unique;
        for (int k = 0; k < 8; ++k) name += static_cast<char>('A' + letter(gen));
        for (int k = 0; k < 6; ++k) first += static_cast<char>('a' + letter(gen));
        for (int k = 0; k < 15; ++k) unique += static_cast<char>('A' + letter(gen));
        r.SetName(name);
        r.SetFirstName(first);
        r.SetUnique(unique);
        if (more) more(r, i, unique);
        std::memcpy(image.data() + static_cast<std::size_t>(i) * patients::kRecordSize, &r,
                    patients::kRecordSize);
    }
    return image;
}

}  // namespace zel::bench
