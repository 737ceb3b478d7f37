/*
 * Opens, at run time, the libcrypto that matches the headers it was compiled against, and binds
 * the few functions the platform layer calls, once per process.
 */
#include "platform/crypto_library.h"

#include <dlfcn.h>
#include <openssl/opensslv.h>

namespace corvalites {
namespace {

// The run-time name of the library the headers belong to.
#ifdef OPENSSL_SHLIB_VERSION
constexpr const char* kLibraryName = "libcrypto.so." OPENSSL_MSTR(OPENSSL_SHLIB_VERSION);
#else
constexpr const char* kLibraryName = "libcrypto.so." SHLIB_VERSION_NUMBER;
#endif

// Casts the looked-up symbol to the member's function-pointer type; returns false when the name is
// absent.
template <typename Function>
bool Bind(void* library, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(dlsym(library, name));
    return *function != nullptr;
}

const CryptoLibrary* Load() {
    // Kept open for the life of the process: the functions stay valid.
    void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static CryptoLibrary crypto;
    // The && chain stops at the first missing name. Any miss makes the whole table unusable, so
    // nullptr is returned rather than a partly bound table.
    const bool bound = Bind(library, "EVP_MD_CTX_new", &crypto.EVP_MD_CTX_new) &&
                       Bind(library, "EVP_MD_CTX_free", &crypto.EVP_MD_CTX_free) &&
                       Bind(library, "EVP_sha256", &crypto.EVP_sha256) &&
                       Bind(library, "EVP_DigestInit_ex", &crypto.EVP_DigestInit_ex) &&
                       Bind(library, "EVP_DigestUpdate", &crypto.EVP_DigestUpdate) &&
                       Bind(library, "EVP_DigestFinal_ex", &crypto.EVP_DigestFinal_ex) &&
                       Bind(library, "PKCS5_PBKDF2_HMAC", &crypto.PKCS5_PBKDF2_HMAC) &&
                       Bind(library, "RAND_bytes", &crypto.RAND_bytes);
    return bound ? &crypto : nullptr;
}

}  // namespace

const CryptoLibrary* Crypto() {
    // A function-local static is initialised exactly once, even with concurrent callers. A failed
    // load is cached too, so dlopen is never retried.
    static const CryptoLibrary* const crypto = Load();
    return crypto;
}

}  // namespace corvalites
