#pragma once
// The user and manager passwords. Each is kept in a 16-byte field of the
// defaults file. Older files hold the password itself, every character plus
// 0x38 and a zero byte after it; those are still read, but every field this
// program writes holds a salted one-way hash instead:
//   byte 0 = 0x00, byte 1 = 0x01 (form version), bytes 2-7 random salt,
//   bytes 8-15 the first 8 bytes of PBKDF2-HMAC-SHA256(lower-cased password,
//   salt, kPasswordHashIterations).
// An old field starts with a non-zero byte unless it is empty (all zero), so
// byte 0 == 0 with byte 1 != 0 marks the hashed form. Passwords compare
// without regard to letter case; they are never logged or shown.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvalites {

struct PasswordFields;

using PasswordField = std::array<std::uint8_t, 16>;

inline constexpr int kPasswordHashIterations = 100000;

// No password is set.
bool IsPasswordEmpty(const PasswordField& field);
// The field holds the hashed form (any version).
bool IsHashedPassword(const PasswordField& field);

// The stored field of a new password: all zero for an empty one, else the
// hashed form. nullopt when no random salt or hash could be had.
std::optional<PasswordField> NewPasswordField(std::string_view password);

// Does the typed text match the stored password (case-insensitive)? An empty
// field matches only an empty text.
bool PasswordMatches(const PasswordField& field, std::string_view typed);

// Replaces old readable fields by their hashed form before they are written.
// A field that cannot be hashed is left as it is.
void UpgradePasswordFields(PasswordFields& fields);

}  // namespace corvalites
