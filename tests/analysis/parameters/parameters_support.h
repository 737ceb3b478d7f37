#pragma once
// Defaults files built by our own encoder, and a password dialogue that
// answers from a queue.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "analysis/parameters/defaults_load.h"
#include "analysis/parameters/shipped_defaults.h"
#include "platform/password_dialog.h"
#include "workspace/analysis_parameters.h"
#include "workspace/workspace.h"

namespace corvalites::testing {

// A record that passes through a load unchanged: shipped values, a real
// window position, and a distinctive pattern in every reserved byte.
inline AnalysisParameters StableRecord() {
    AnalysisParameters p = ShippedDefaults();
    for (std::size_t i = 0; i < p.image.size(); ++i)
        p.image[i] = static_cast<std::uint8_t>(0xA5 ^ (i * 7));
    p.windowWidth = 1024;
    p.windowHeight = 700;
    p.windowLeft = 12;
    p.windowTop = 34;
    p.Checksum = 0;
    // Decode and encode once so that `image` holds the fields too.
    const auto bytes = EncodeParameters(p);
    return DecodeParameters(bytes);
}

// The bytes of a defaults file: the record (with its checksum stored unless
// told otherwise) and the two password fields.
inline std::vector<std::uint8_t> DefaultsFileBytes(AnalysisParameters p,
                                                   const PasswordFields& passwords = {},
                                                   bool storeChecksum = true) {
    auto image = EncodeParameters(p);
    p.Checksum = storeChecksum ? ComputeChecksum(image) : 0;
    image = EncodeParameters(p);
    std::vector<std::uint8_t> file(image.begin(), image.end());
    file.insert(file.end(), passwords.user.begin(), passwords.user.end());
    file.insert(file.end(), passwords.manager.begin(), passwords.manager.end());
    return file;
}

// The old readable password form: each character plus 0x38, then zeros.
inline std::array<std::uint8_t, 16> LegacyField(const std::string& password) {
    std::array<std::uint8_t, 16> field{};
    for (std::size_t i = 0; i < password.size() && i < 15; ++i)
        field[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(password[i]) + 0x38);
    return field;
}

class QueuedPasswordDialog : public PasswordDialog {
  public:
    void Queue(std::optional<std::string> typed) { answers_.push_back(std::move(typed)); }
    std::optional<std::string> AskUserPassword() override {
        ++asked;
        if (answers_.empty()) return std::nullopt;
        auto typed = answers_.front();
        answers_.pop_front();
        return typed;
    }
    int asked = 0;

  private:
    std::deque<std::optional<std::string>> answers_;
};

}  // namespace corvalites::testing
