#pragma once
// OpenSSL's libcrypto, opened the first time a hash or random bytes are
// wanted. Most runs never need it, and a library linked in the ordinary
// way costs every run its loading and relocation at start-up.

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace corvalites {

// The functions the platform layer calls.
struct CryptoLibrary {
    decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new = nullptr;
    decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free = nullptr;
    decltype(&::EVP_sha256) EVP_sha256 = nullptr;
    decltype(&::EVP_DigestInit_ex) EVP_DigestInit_ex = nullptr;
    decltype(&::EVP_DigestUpdate) EVP_DigestUpdate = nullptr;
    decltype(&::EVP_DigestFinal_ex) EVP_DigestFinal_ex = nullptr;
    decltype(&::PKCS5_PBKDF2_HMAC) PKCS5_PBKDF2_HMAC = nullptr;
    decltype(&::RAND_bytes) RAND_bytes = nullptr;
};

// The library, loaded on the first call (safe from any thread); nullptr
// when it or one of its functions cannot be found, which every caller
// treats as a failed hash.
const CryptoLibrary* Crypto();

}  // namespace corvalites
