#pragma once
// The one little-endian reader and writer of every binary file: two's complement integers,
// IEEE-754 single precision, fixed byte fields. Independent of the host's byte order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zel::platform {

// Appends values to a byte string.
class LeWriter {
public:
    LeWriter() = default;
    explicit LeWriter(std::size_t reserve) { m_data.reserve(reserve); }

    LeWriter& U8(std::uint8_t v);
    LeWriter& U16(std::uint16_t v);
    LeWriter& I16(std::int16_t v) { return U16(static_cast<std::uint16_t>(v)); }
    LeWriter& U32(std::uint32_t v);
    LeWriter& I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
    LeWriter& F32(float v);
    LeWriter& Bytes(const void* data, std::size_t size);
    LeWriter& Zeros(std::size_t size);
    LeWriter& I16Array(const std::int16_t* values, std::size_t count);
    LeWriter& I32Array(const std::int32_t* values, std::size_t count);
    // Overwrites four bytes already written (a count known only at the end); false past the end.
    bool PatchU32(std::size_t offset, std::uint32_t v);

    const std::string& Data() const { return m_data; }
    std::size_t Size() const { return m_data.size(); }
    std::string Take() { return std::move(m_data); }

private:
    std::string m_data;
};

// Reads values from a byte buffer it does not own. A read that does not fit in what is left
// fails: it reads nothing, gives zero, and the reader stays failed (Ok() false), so a short
// or damaged file is a reported failure and never a read past the end.
class LeReader {
public:
    LeReader(const void* data, std::size_t size)
        : m_data(static_cast<const unsigned char*>(data)), m_size(data ? size : 0) {}
    explicit LeReader(std::string_view bytes) : LeReader(bytes.data(), bytes.size()) {}

    std::uint8_t U8();
    std::uint16_t U16();
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::uint32_t U32();
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    float F32();
    // Copies size bytes, or fails and leaves out unchanged.
    bool Bytes(void* out, std::size_t size);
    bool Skip(std::size_t size);
    // Moves to an absolute offset within the buffer (the end included).
    bool Seek(std::size_t offset);
    // Reads up to count whole values and returns how many; fewer than count fails the reader
    // and leaves the rest of out unchanged.
    std::size_t I16Array(std::int16_t* out, std::size_t count);
    std::size_t I32Array(std::int32_t* out, std::size_t count);

    bool Ok() const { return m_ok; }
    std::size_t Position() const { return m_pos; }
    std::size_t Size() const { return m_size; }
    std::size_t Remaining() const { return m_size - m_pos; }

private:
    const unsigned char* Take(std::size_t size);

    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

}  // namespace zel::platform
