#pragma once
// One-way hashing of passwords, so that a parameter file never holds a secret
// that can be read back.

#include <cstdint>
#include <span>
#include <string_view>

namespace corvalites {

// PBKDF2-HMAC-SHA256 of `password` with `salt` and `iterations` rounds; fills
// `key` with the first key.size() bytes. False when the hash could not be made.
[[nodiscard]] bool DerivePasswordKey(std::string_view password, std::span<const std::uint8_t> salt,
                                     int iterations, std::span<std::uint8_t> key);

// Fills `out` from the system's cryptographic random source.
[[nodiscard]] bool RandomBytes(std::span<std::uint8_t> out);

}  // namespace corvalites
