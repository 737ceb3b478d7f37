/*
 * Implements the unattended and test prompts. AutomatedPrompt echoes each question to standard
 * error, adds it to a transcript while one is being collected, appends it with a time stamp to its
 * log file, and then answers with the caller's default button. ScriptedPrompt answers from its
 * queue and records every question so tests can inspect it afterwards.
 */
#include "platform/message_prompt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

namespace corvalites {

std::string CaptionOrDefault(const std::string& caption) {
    return caption.empty() ? std::string("Error") : caption;
}

AutomatedPrompt::AutomatedPrompt(std::filesystem::path logFile) : logFile_(std::move(logFile)) {}

int AutomatedPrompt::Ask(const std::string& text, const std::string& caption, int /*style*/,
                         int defaultButton) {
    const std::string line = CaptionOrDefault(caption) + ": " + text;
    std::fprintf(stderr, "%s\n", line.c_str());
    if (transcribing_) transcript_ += line + "\n";
    // An empty log path turns file logging off; the line on standard error above is still written.
    if (!logFile_.empty()) Log(line);
    return defaultButton;
}

void AutomatedPrompt::Log(const std::string& line) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[32] = {};
    // If localtime_r fails, the zero-filled stamp stays empty, so the entry begins with the two
    // spaces and no time.
    if (::localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    const std::string entry = std::string(stamp) + "  " + line + "\n";
    // O_NOFOLLOW and a plain-file check: a link or a FIFO planted at the log's
    // name must neither redirect our writes nor stall the run.
    const int fd = ::open(logFile_.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    struct stat st {};
    const bool plain = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // One write of the whole line: appends of other processes do not split it.
    const bool written = plain && ::write(fd, entry.data(), entry.size()) ==
                                      static_cast<ssize_t>(entry.size());
    // Closed whenever the open succeeded, including when the file was found not to be plain.
    if (fd >= 0) ::close(fd);
    // Only the first failure is reported, so a broken log path gives one notice per prompt object
    // rather than one per prompt.
    if (!written && !logRefusalTold_) {
        logRefusalTold_ = true;
        std::fprintf(stderr, "Corvalites: messages cannot be logged in %s (%s)\n",
                     logFile_.c_str(), fd < 0 ? std::strerror(errno) : "not a plain file");
    }
}

void AutomatedPrompt::StartTranscript() {
    transcribing_ = true;
    transcript_.clear();
}

std::string AutomatedPrompt::TakeTranscript() {
    transcribing_ = false;
    // std::exchange hands back the collected text and leaves the buffer empty, so a second call
    // returns nothing already returned.
    return std::exchange(transcript_, {});
}

int ScriptedPrompt::Ask(const std::string& text, const std::string& caption, int style,
                        int defaultButton) {
    int answer = defaultButton;
    // Once the queue runs dry, every further prompt takes the default button, as in an unattended
    // run.
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    // The record keeps the answer actually returned, so a test can check queued answers and
    // defaults alike.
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
