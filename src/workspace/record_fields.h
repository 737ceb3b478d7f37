/*
 * Lets one field table per record both decode and encode it. FieldReader copies each field from
 * the byte span into the referenced member, and FieldWriter copies the member into the span at the
 * same offset. Both leave offsets and byte order to ByteReader and ByteWriter, and dates and times
 * go through the shared stamp helpers. Each method has the same name and argument order in both
 * classes, so a template visiting function compiles against either.
 */
#pragma once
// Visitors for the field table of a fixed-layout record. Each record lists its
// fields once, with their offsets, in a function template over the visitor;
// FieldReader runs that table to decode and FieldWriter to encode, so an
// offset can never differ between the two directions.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/byte_cursor.h"
#include "platform/fixed_text.h"
#include "workspace/date_time.h"
#include "workspace/stamp_codec.h"

namespace corvalites {

class FieldReader {
  public:
    explicit FieldReader(std::span<const std::uint8_t> bytes) : r_(bytes) {}

    void i16(std::size_t at, std::int16_t& v) { v = r_.i16(at); }
    void i32(std::size_t at, std::int32_t& v) { v = r_.i32(at); }
    void f32(std::size_t at, float& v) { v = r_.f32(at); }
    template <std::size_t N>
    void u8s(std::size_t at, std::array<std::uint8_t, N>& v) {
        // Byte and int32 arrays are handled element by element, the i-th int32 at at + 4 * i, so
        // an array covers 4 * N contiguous bytes.
        for (std::size_t i = 0; i < N; ++i) v[i] = r_.u8(at + i);
    }
    template <std::size_t N>
    void i32s(std::size_t at, std::array<std::int32_t, N>& v) {
        for (std::size_t i = 0; i < N; ++i) v[i] = r_.i32(at + 4 * i);
    }
    template <std::size_t N>
    void f32s(std::size_t at, std::array<float, N>& v) {
        r_.floats(at, v);
    }
    template <std::size_t N>
    void f64s(std::size_t at, std::array<double, N>& v) {
        r_.doubles(at, v);
    }
    template <std::size_t N>
    void text(std::size_t at, FixedText<N>& v) {
        v.bytes = r_.chars<N>(at);
    }
    void date(std::size_t at, DateStamp& v) { v = ReadDate(r_, at); }
    void time(std::size_t at, TimeStamp& v) { v = ReadTime(r_, at); }

  private:
    ByteReader r_;
};

class FieldWriter {
  public:
    // The writer changes only the bytes its table visits; any other byte keeps what the span held,
    // which is zero when the caller starts from a value-initialised array.
    explicit FieldWriter(std::span<std::uint8_t> bytes) : w_(bytes) {}

    // Parameters are const references so that a visitor template instantiated with a const record
    // binds here.
    void i16(std::size_t at, const std::int16_t& v) { w_.i16(at, v); }
    void i32(std::size_t at, const std::int32_t& v) { w_.i32(at, v); }
    void f32(std::size_t at, const float& v) { w_.f32(at, v); }
    template <std::size_t N>
    void u8s(std::size_t at, const std::array<std::uint8_t, N>& v) {
        for (std::size_t i = 0; i < N; ++i) w_.u8(at + i, v[i]);
    }
    template <std::size_t N>
    void i32s(std::size_t at, const std::array<std::int32_t, N>& v) {
        for (std::size_t i = 0; i < N; ++i) w_.i32(at + 4 * i, v[i]);
    }
    template <std::size_t N>
    void f32s(std::size_t at, const std::array<float, N>& v) {
        w_.floats(at, v);
    }
    template <std::size_t N>
    void f64s(std::size_t at, const std::array<double, N>& v) {
        w_.doubles(at, v);
    }
    template <std::size_t N>
    void text(std::size_t at, const FixedText<N>& v) {
        w_.chars(at, v.bytes);
    }
    void date(std::size_t at, const DateStamp& v) { WriteDate(w_, at, v); }
    void time(std::size_t at, const TimeStamp& v) { WriteTime(w_, at, v); }

  private:
    ByteWriter w_;
};

}  // namespace corvalites
