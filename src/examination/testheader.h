#pragma once
// The fixed 48-byte header that starts every entry of a test header file, shared by the test
// files, the listings, the information window and every print-out.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zel::platform {
class LeReader;
class LeWriter;
}  // namespace zel::platform

namespace zel::examination {

// Bits of SignalFlags: a signal (eye, axis) is selected when both its bits are set.
enum SignalFlag : std::uint32_t {
    kLeftEye = 1,
    kRightEye = 2,
    kHorizontal = 4,
    kVertical = 8,
};

enum SystemType : std::uint32_t {
    kGoggles = 0,    // "Lunettes"
    kHelmet = 1,     // "Casque"
    kFreeField = 2,  // "Champ libre"
};

inline constexpr std::size_t kTestHeaderSize = 48;
inline constexpr std::uint32_t kSamplingRate = 50;

// Laid out as in the file. The calibration suffixes and the factors use two different orders.
struct TestHeader {
    std::uint32_t sampleCount = 0;
    std::uint32_t signalFlags = 0;
    std::uint32_t systemType = kGoggles;
    char suffix[4] = {0, 0, 0, 0};  // suffix character, NUL, two unused bytes
    std::uint32_t samplingRate = kSamplingRate;
    std::uint8_t calibLeftH[2] = {0, 0};
    std::uint8_t calibRightH[2] = {0, 0};
    std::uint8_t calibLeftV[2] = {0, 0};
    std::uint8_t calibRightV[2] = {0, 0};
    float factorLeftH = 0.0f;
    float factorLeftV = 0.0f;
    float factorRightH = 0.0f;
    float factorRightV = 0.0f;
    std::uint32_t saveTime = 0;  // seconds since 1970-01-01 UTC, shown in local time

    char SuffixChar() const { return suffix[0]; }
    void SetSuffix(char c) {
        suffix[0] = c;
        suffix[1] = 0;
    }
};

static_assert(sizeof(TestHeader) == kTestHeaderSize, "TestHeader must stay 48 bytes");
static_assert(offsetof(TestHeader, suffix) == 12);
static_assert(offsetof(TestHeader, samplingRate) == 16);
static_assert(offsetof(TestHeader, calibLeftH) == 20);
static_assert(offsetof(TestHeader, factorLeftH) == 28);
static_assert(offsetof(TestHeader, saveTime) == 44);

// Little-endian encoding, independent of the host's byte order.
void EncodeTestHeader(const TestHeader& h, unsigned char out[kTestHeaderSize]);
TestHeader DecodeTestHeader(const unsigned char in[kTestHeaderSize]);
void WriteTestHeader(platform::LeWriter& w, const TestHeader& h);
// False (and the header left as it was) when fewer than 48 bytes are left.
bool ReadTestHeader(platform::LeReader& r, TestHeader& h);

}  // namespace zel::examination
