/*
 * Computes a file's SHA-256 through the lazily loaded libcrypto, streaming the file in blocks and
 * returning the digest as lower-case hex.
 */
#include "platform/file_hash.h"

#include <array>
#include <fstream>
#include <memory>

#include "platform/crypto_library.h"
#include "platform/file_io.h"

namespace corvalites {

std::optional<std::string> Sha256OfFile(const std::filesystem::path& path) {
    const auto found = FindFile(path);
    if (!found || !FileExists(*found)) return std::nullopt;
    std::ifstream in(*found, std::ios::binary);
    if (!in) return std::nullopt;
    const CryptoLibrary* crypto = Crypto();
    if (!crypto) return std::nullopt;

    // The context is freed by the library's own free function on every return below.
    const std::unique_ptr<EVP_MD_CTX, decltype(crypto->EVP_MD_CTX_free)> ctx(
        crypto->EVP_MD_CTX_new(), crypto->EVP_MD_CTX_free);
    if (!ctx || crypto->EVP_DigestInit_ex(ctx.get(), crypto->EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    // Read in blocks, so that a large file is never held whole.
    std::array<char, 65536> block{};
    // At end of file, read() sets failbit, but gcount() still reports the partial last block,
    // which is hashed before the loop ends. Afterwards, bad() separates a read error from ordinary
    // end of file.
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = in.gcount();
        if (got > 0 &&
            crypto->EVP_DigestUpdate(ctx.get(), block.data(), static_cast<std::size_t>(got)) != 1)
            return std::nullopt;
    }
    if (in.bad()) return std::nullopt;

    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (crypto->EVP_DigestFinal_ex(ctx.get(), digest.data(), &size) != 1) return std::nullopt;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    // Two digits per byte, high nibble first: 0xA7 gives "a7", so SHA-256's 32 bytes become 64
    // characters.
    for (unsigned int i = 0; i < size; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0f];
    }
    return text;
}

}  // namespace corvalites
