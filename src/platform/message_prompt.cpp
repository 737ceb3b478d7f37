#include "platform/message_prompt.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace corvalites {

std::string CaptionOrDefault(const std::string& caption) {
    return caption.empty() ? std::string("Error") : caption;
}

AutomatedPrompt::AutomatedPrompt(std::filesystem::path logFile) : logFile_(std::move(logFile)) {}

int AutomatedPrompt::Ask(const std::string& text, const std::string& caption, int /*style*/,
                         int defaultButton) {
    const std::string line = CaptionOrDefault(caption) + ": " + text;
    std::fprintf(stderr, "%s\n", line.c_str());
    if (!logFile_.empty()) {
        std::ofstream log(logFile_, std::ios::app | std::ios::binary);
        if (log) {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            char stamp[32] = {};
            if (::localtime_r(&now, &local))
                std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
            log << stamp << "  " << line << '\n';
        }
    }
    return defaultButton;
}

int ScriptedPrompt::Ask(const std::string& text, const std::string& caption, int style,
                        int defaultButton) {
    int answer = defaultButton;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    prompts_.push_back({text, CaptionOrDefault(caption), style, defaultButton, answer});
    return answer;
}

bool ScriptedPrompt::Saw(const std::string& words) const {
    for (const auto& p : prompts_)
        if (p.text.find(words) != std::string::npos || p.caption.find(words) != std::string::npos)
            return true;
    return false;
}

}  // namespace corvalites
