#pragma once
// The fixed 48-byte header that starts every entry of a test header file, shared by the test
// files, the listings, the information window and every print-out. Header only, no Qt.

#include <cstddef>
#include <cstdint>
#include <cstring>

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

namespace detail {
inline void PutU32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}
inline std::uint32_t GetU32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
inline void PutF32(unsigned char* p, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(p, v);
}
inline float GetF32(const unsigned char* p) {
    std::uint32_t v = GetU32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
}  // namespace detail

// Little-endian encoding, independent of the host's byte order.
inline void EncodeTestHeader(const TestHeader& h, unsigned char out[kTestHeaderSize]) {
    detail::PutU32(out + 0, h.sampleCount);
    detail::PutU32(out + 4, h.signalFlags);
    detail::PutU32(out + 8, h.systemType);
    std::memcpy(out + 12, h.suffix, 4);
    detail::PutU32(out + 16, h.samplingRate);
    std::memcpy(out + 20, h.calibLeftH, 2);
    std::memcpy(out + 22, h.calibRightH, 2);
    std::memcpy(out + 24, h.calibLeftV, 2);
    std::memcpy(out + 26, h.calibRightV, 2);
    detail::PutF32(out + 28, h.factorLeftH);
    detail::PutF32(out + 32, h.factorLeftV);
    detail::PutF32(out + 36, h.factorRightH);
    detail::PutF32(out + 40, h.factorRightV);
    detail::PutU32(out + 44, h.saveTime);
}

inline TestHeader DecodeTestHeader(const unsigned char in[kTestHeaderSize]) {
    TestHeader h;
    h.sampleCount = detail::GetU32(in + 0);
    h.signalFlags = detail::GetU32(in + 4);
    h.systemType = detail::GetU32(in + 8);
    std::memcpy(h.suffix, in + 12, 4);
    h.samplingRate = detail::GetU32(in + 16);
    std::memcpy(h.calibLeftH, in + 20, 2);
    std::memcpy(h.calibRightH, in + 22, 2);
    std::memcpy(h.calibLeftV, in + 24, 2);
    std::memcpy(h.calibRightV, in + 26, 2);
    h.factorLeftH = detail::GetF32(in + 28);
    h.factorLeftV = detail::GetF32(in + 32);
    h.factorRightH = detail::GetF32(in + 36);
    h.factorRightV = detail::GetF32(in + 40);
    h.saveTime = detail::GetU32(in + 44);
    return h;
}

}  // namespace zel::examination
