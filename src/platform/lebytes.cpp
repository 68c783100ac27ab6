#include "platform/lebytes.h"

#include <algorithm>
#include <cstring>

namespace zel::platform {

LeWriter& LeWriter::U8(std::uint8_t v) {
    m_data.push_back(static_cast<char>(v));
    return *this;
}

LeWriter& LeWriter::U16(std::uint16_t v) {
    const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    m_data.append(b, 2);
    return *this;
}

LeWriter& LeWriter::U32(std::uint32_t v) {
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    m_data.append(b, 4);
    return *this;
}

LeWriter& LeWriter::F32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
}

LeWriter& LeWriter::Bytes(const void* data, std::size_t size) {
    if (size) m_data.append(static_cast<const char*>(data), size);
    return *this;
}

LeWriter& LeWriter::Zeros(std::size_t size) {
    m_data.append(size, '\0');
    return *this;
}

LeWriter& LeWriter::I16Array(const std::int16_t* values, std::size_t count) {
    const std::size_t at = m_data.size();
    m_data.resize(at + 2 * count);
    char* p = m_data.data() + at;
    for (std::size_t i = 0; i < count; ++i) {
        const auto v = static_cast<std::uint16_t>(values[i]);
        p[2 * i] = static_cast<char>(v);
        p[2 * i + 1] = static_cast<char>(v >> 8);
    }
    return *this;
}

LeWriter& LeWriter::I32Array(const std::int32_t* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) I32(values[i]);
    return *this;
}

bool LeWriter::PatchU32(std::size_t offset, std::uint32_t v) {
    if (offset > m_data.size() || m_data.size() - offset < 4) return false;
    for (int i = 0; i < 4; ++i) m_data[offset + i] = static_cast<char>(v >> (8 * i));
    return true;
}

const unsigned char* LeReader::Take(std::size_t size) {
    if (!m_ok || size > m_size - m_pos) {
        m_ok = false;
        return nullptr;
    }
    const unsigned char* p = m_data + m_pos;
    m_pos += size;
    return p;
}

std::uint8_t LeReader::U8() {
    const unsigned char* p = Take(1);
    return p ? p[0] : 0;
}

std::uint16_t LeReader::U16() {
    const unsigned char* p = Take(2);
    return p ? static_cast<std::uint16_t>(p[0] | p[1] << 8) : 0;
}

std::uint32_t LeReader::U32() {
    const unsigned char* p = Take(4);
    if (!p) return 0;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

float LeReader::F32() {
    const std::uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

bool LeReader::Bytes(void* out, std::size_t size) {
    const unsigned char* p = Take(size);
    if (!p) return false;
    if (size) std::memcpy(out, p, size);
    return true;
}

bool LeReader::Skip(std::size_t size) {
    return Take(size) != nullptr;
}

bool LeReader::Seek(std::size_t offset) {
    if (!m_ok || offset > m_size) {
        m_ok = false;
        return false;
    }
    m_pos = offset;
    return true;
}

std::size_t LeReader::I16Array(std::int16_t* out, std::size_t count) {
    if (!m_ok) return 0;
    const std::size_t n = std::min(count, Remaining() / 2);
    const unsigned char* p = m_data + m_pos;
    for (std::size_t i = 0; i < n; ++i)
        out[i] =
            static_cast<std::int16_t>(static_cast<std::uint16_t>(p[2 * i] | p[2 * i + 1] << 8));
    m_pos += 2 * n;
    if (n < count) m_ok = false;
    return n;
}

std::size_t LeReader::I32Array(std::int32_t* out, std::size_t count) {
    if (!m_ok) return 0;
    const std::size_t n = std::min(count, Remaining() / 4);
    for (std::size_t i = 0; i < n; ++i) out[i] = I32();
    if (n < count) m_ok = false;
    return n;
}

}  // namespace zel::platform
