#pragma once
// The examinations the installation offers: [SYSTEM] test, read once.

#include <string_view>

namespace zel::core {

enum class TestCode { Sac, Pur, Opt, Hal, Pos, Gaz, Spo, Pen, Cac };
inline constexpr int kTestCodeCount = 9;

struct TestOffer {
    bool loaded = false;
    bool notOffered[kTestCodeCount] = {};
    bool Offered(TestCode c) const { return !notOffered[static_cast<int>(c)]; }
};

// Marks every code that does not occur, lower-cased, in the list as not offered.
TestOffer ParseTestOffer(std::string_view list);

}  // namespace zel::core
