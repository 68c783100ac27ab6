#include "core/testoffer.h"

#include <cctype>
#include <string>

namespace zel::core {

TestOffer ParseTestOffer(std::string_view list) {
    static const char* const kCodes[kTestCodeCount] = {"sac", "pur", "opt", "hal", "pos",
                                                       "gaz", "spo", "pen", "cac"};
    std::string lower(list);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    TestOffer offer;
    offer.loaded = true;
    for (int i = 0; i < kTestCodeCount; ++i)
        offer.notOffered[i] = lower.find(kCodes[i]) == std::string::npos;
    return offer;
}

}  // namespace zel::core
