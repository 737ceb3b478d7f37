/*
 * Encodes and decodes integers and IEEE floats at fixed offsets of a caller-owned byte span, least
 * significant byte first, with no moving position: each access names its own offset. The reader
 * and the writer each keep a flag that the first out-of-range access clears and nothing sets
 * again. From then on, every later access also fails, even one in range, so a whole record can be
 * handled before one test of ok().
 */
#pragma once
// Little-endian access to fixed-layout records. Every read and write is
// bounds-checked: a record image that is too short reports failure instead of
// reading past its end.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace corvalites {

// Reads values at explicit offsets of a byte image. An out-of-range read
// returns zero and clears ok(), so a caller can decode a whole record and test
// once at the end.
class ByteReader {
  public:
    // The span is not copied: the bytes must outlive the reader.
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    std::size_t size() const { return bytes_.size(); }

    std::uint8_t u8(std::size_t at) { return check(at, 1) ? bytes_[at] : 0; }
    std::uint16_t u16(std::size_t at) {
        if (!check(at, 2)) return 0;
        // Bytes 0x34 0x12 at `at` give 0x1234.
        return static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
    }
    // The 16 bits are reinterpreted as two's complement, so 0xFFFF gives -1.
    std::int16_t i16(std::size_t at) { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(std::size_t at) {
        if (!check(at, 4)) return 0;
        // Each byte is widened to 32 bits before its shift, so a top byte of 0x80 or more lands in
        // bit 31 instead of shifting a signed int.
        return static_cast<std::uint32_t>(bytes_[at]) |
               static_cast<std::uint32_t>(bytes_[at + 1]) << 8 |
               static_cast<std::uint32_t>(bytes_[at + 2]) << 16 |
               static_cast<std::uint32_t>(bytes_[at + 3]) << 24;
    }
    std::int32_t i32(std::size_t at) { return static_cast<std::int32_t>(u32(at)); }
    // A failed read gives the bits of 0.0f.
    float f32(std::size_t at) { return std::bit_cast<float>(u32(at)); }
    double f64(std::size_t at) {
        if (!check(at, 8)) return 0.0;
        std::uint64_t v = 0;
        // The walk starts at the last byte so that byte at+7 ends in the top eight bits.
        for (int i = 7; i >= 0; --i) v = (v << 8) | bytes_[at + i];
        return std::bit_cast<double>(v);
    }
    template <std::size_t N>
    void floats(std::size_t at, std::array<float, N>& out) {
        // Elements are checked one by one: those before the first out-of-range one are filled, and
        // that one and every later one get zero.
        for (std::size_t i = 0; i < N; ++i) out[i] = f32(at + 4 * i);
    }
    template <std::size_t N>
    void doubles(std::size_t at, std::array<double, N>& out) {
        for (std::size_t i = 0; i < N; ++i) out[i] = f64(at + 8 * i);
    }
    template <std::size_t N>
    std::array<char, N> chars(std::size_t at) {
        std::array<char, N> out{};
        // Nothing is copied unless all N bytes fit; on failure the result is all zeros. No
        // terminator is added.
        if (check(at, N)) std::memcpy(out.data(), bytes_.data() + at, N);
        return out;
    }

  private:
    bool check(std::size_t at, std::size_t n) {
        // Testing `at` first and then comparing n with the space left never forms at + n, which
        // could wrap for a huge offset.
        if (at > bytes_.size() || n > bytes_.size() - at) ok_ = false;
        return ok_;
    }
    std::span<const std::uint8_t> bytes_;
    bool ok_ = true;
};

// Writes values at explicit offsets into a byte image of fixed size.
class ByteWriter {
  public:
    // A failed write leaves the image untouched.
    explicit ByteWriter(std::span<std::uint8_t> bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }

    void u8(std::size_t at, std::uint8_t v) {
        if (check(at, 1)) bytes_[at] = v;
    }
    void u16(std::size_t at, std::uint16_t v) {
        if (!check(at, 2)) return;
        bytes_[at] = static_cast<std::uint8_t>(v);
        bytes_[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    void i16(std::size_t at, std::int16_t v) { u16(at, static_cast<std::uint16_t>(v)); }
    void u32(std::size_t at, std::uint32_t v) {
        if (!check(at, 4)) return;
        for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    void i32(std::size_t at, std::int32_t v) { u32(at, static_cast<std::uint32_t>(v)); }
    // The float's bit pattern is stored through u32, so it has the same byte order as the
    // integers.
    void f32(std::size_t at, float v) { u32(at, std::bit_cast<std::uint32_t>(v)); }
    void f64(std::size_t at, double v) {
        if (!check(at, 8)) return;
        const auto bits = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i) bytes_[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    template <std::size_t N>
    void floats(std::size_t at, const std::array<float, N>& v) {
        for (std::size_t i = 0; i < N; ++i) f32(at + 4 * i, v[i]);
    }
    template <std::size_t N>
    void doubles(std::size_t at, const std::array<double, N>& v) {
        for (std::size_t i = 0; i < N; ++i) f64(at + 8 * i, v[i]);
    }
    template <std::size_t N>
    void chars(std::size_t at, const std::array<char, N>& v) {
        if (check(at, N)) std::memcpy(bytes_.data() + at, v.data(), N);
    }

  private:
    bool check(std::size_t at, std::size_t n) {
        if (at > bytes_.size() || n > bytes_.size() - at) ok_ = false;
        return ok_;
    }
    std::span<std::uint8_t> bytes_;
    bool ok_ = true;
};

}  // namespace corvalites
