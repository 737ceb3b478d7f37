/*
 * Derives password keys by PBKDF2-HMAC-SHA-256 and draws random bytes through the crypto library
 * that Crypto() returns. Both report false when that library is unavailable or its call fails.
 */
#include "platform/password_hash.h"

#include <climits>

#include "platform/crypto_library.h"

namespace corvalites {

bool DerivePasswordKey(std::string_view password, std::span<const std::uint8_t> salt,
                       int iterations, std::span<std::uint8_t> key) {
    // Lengths are checked against INT_MAX before the int casts below, and fewer than one iteration
    // is refused.
    if (iterations < 1 || password.size() > INT_MAX || salt.size() > INT_MAX ||
        key.size() > INT_MAX)
        return false;
    const CryptoLibrary* crypto = Crypto();
    if (!crypto) return false;
    return crypto->PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                                     salt.data(), static_cast<int>(salt.size()), iterations,
                                     crypto->EVP_sha256(), static_cast<int>(key.size()),
                                     key.data()) == 1;
}

bool RandomBytes(std::span<std::uint8_t> out) {
    if (out.size() > INT_MAX) return false;
    const CryptoLibrary* crypto = Crypto();
    return crypto && crypto->RAND_bytes(out.data(), static_cast<int>(out.size())) == 1;
}

}  // namespace corvalites
