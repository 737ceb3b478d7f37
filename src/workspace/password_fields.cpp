/*
 * Creates, checks and upgrades the user and manager password fields. A field is empty when its
 * first two bytes are zero. It is hashed when only the first byte is zero, and byte 1 then names
 * the form. Otherwise it holds the old readable form. The hashed form keeps 6 random salt bytes at
 * offset 2 and an 8-byte key at offset 8, derived from the lower-cased password; PasswordMatches
 * derives the key again with the stored salt and compares the two.
 */
#include "workspace/password_fields.h"

#include <algorithm>
#include <span>
#include <string>

#include "platform/file_io.h"
#include "platform/password_hash.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr std::uint8_t kHashedFormVersion = 1;
constexpr std::size_t kSaltAt = 2;
constexpr std::size_t kSaltSize = 6;
constexpr std::size_t kKeyAt = 8;
constexpr std::size_t kKeySize = 8;
// Old fields store each character plus this offset.
constexpr std::uint8_t kLegacyOffset = 0x38;

// The password an old readable field holds, lower-cased.
std::string LegacyPassword(const PasswordField& field) {
    std::string text;
    for (std::uint8_t b : field) {
        if (b == 0) break;
        // The subtraction wraps within a byte.
        text.push_back(static_cast<char>(static_cast<std::uint8_t>(b - kLegacyOffset)));
    }
    return ToLowerAscii(text);
}

bool SameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    // Every byte is compared, so the time taken tells nothing about the key.
    std::uint8_t diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<std::uint8_t>(a[i] ^ b[i]);
    return a.size() == b.size() && diff == 0;
}

}  // namespace

bool IsHashedPassword(const PasswordField& field) {
    return field[0] == 0 && field[1] != 0;
}

bool IsPasswordEmpty(const PasswordField& field) {
    return field[0] == 0 && field[1] == 0;
}

std::optional<PasswordField> NewPasswordField(std::string_view password) {
    PasswordField field{};
    // An empty password gives the all-zero field, which IsPasswordEmpty recognises.
    if (password.empty()) return field;
    field[1] = kHashedFormVersion;
    const std::span<std::uint8_t> salt(field.data() + kSaltAt, kSaltSize);
    const std::span<std::uint8_t> key(field.data() + kKeyAt, kKeySize);
    // No field is returned when the salt or the key cannot be produced.
    if (!RandomBytes(salt)) return std::nullopt;
    // Lower-casing first makes the check case-insensitive, as the readable form already was.
    if (!DerivePasswordKey(ToLowerAscii(std::string(password)), salt, kPasswordHashIterations, key))
        return std::nullopt;
    return field;
}

bool PasswordMatches(const PasswordField& field, std::string_view typed) {
    if (IsPasswordEmpty(field)) return typed.empty();
    const std::string lowered = ToLowerAscii(std::string(typed));
    // In the readable form an empty entry never matches.
    if (!IsHashedPassword(field)) return !lowered.empty() && lowered == LegacyPassword(field);
    if (field[1] != kHashedFormVersion) return false;  // a form this program does not know
    std::array<std::uint8_t, kKeySize> key{};
    const std::span<const std::uint8_t> salt(field.data() + kSaltAt, kSaltSize);
    if (!DerivePasswordKey(lowered, salt, kPasswordHashIterations, key)) return false;
    return SameBytes(key, std::span<const std::uint8_t>(field.data() + kKeyAt, kKeySize));
}

void UpgradePasswordFields(PasswordFields& fields) {
    for (PasswordField* field : {&fields.user, &fields.manager}) {
        if (IsPasswordEmpty(*field) || IsHashedPassword(*field)) continue;
        // If hashing fails, the readable field is left as it was.
        if (const auto hashed = NewPasswordField(LegacyPassword(*field))) *field = *hashed;
    }
}

}  // namespace corvalites
