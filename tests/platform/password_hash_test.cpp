// Password keys and random bytes: the library behind them is opened on
// first use, so known answers check that each function is the right one.

#include "platform/password_hash.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvalites {
namespace {

std::string Hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t b : bytes) {
        text += kHex[b >> 4];
        text += kHex[b & 0x0f];
    }
    return text;
}

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// PBKDF2-HMAC-SHA256 test vectors of RFC 7914, section 11.
TEST(PasswordHash, DerivesTheKnownKeys) {
    struct Case {
        const char* password;
        const char* salt;
        int iterations;
        const char* key;
    };
    const Case cases[] = {
        {"passwd", "salt", 1,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
         "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
    };
    for (const Case& c : cases) {
        std::array<std::uint8_t, 64> key{};
        ASSERT_TRUE(DerivePasswordKey(c.password, Bytes(c.salt), c.iterations, key)) << c.password;
        EXPECT_EQ(Hex(key), c.key) << c.password;
    }
    // A shorter key is the start of the longer one.
    std::array<std::uint8_t, 16> start{};
    ASSERT_TRUE(DerivePasswordKey("passwd", Bytes("salt"), 1, start));
    EXPECT_EQ(Hex(start), std::string(cases[0].key).substr(0, 32));
    std::array<std::uint8_t, 16> none{};
    EXPECT_FALSE(DerivePasswordKey("passwd", Bytes("salt"), 0, none));
}

TEST(PasswordHash, RandomBytesDifferFromCallToCall) {
    std::array<std::uint8_t, 32> a{};
    std::array<std::uint8_t, 32> b{};
    ASSERT_TRUE(RandomBytes(a));
    ASSERT_TRUE(RandomBytes(b));
    EXPECT_NE(a, b);
    EXPECT_NE(a, decltype(a){});
}

}  // namespace
}  // namespace corvalites
