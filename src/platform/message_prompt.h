#pragma once
// The one modal message dialogue of the system. The core never shows a window
// itself: it asks a MessagePrompt, whose implementation is a Qt message box in
// the desktop program, a logger in automated runs and a script in tests.

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace corvalites {

// Button sets and icons, combined with |.
enum PromptStyle : int {
    kOk = 0,
    kOkCancel = 1,
    kYesNoCancel = 3,
    kYesNo = 4,
    kIconError = 0x10,
    kIconWarning = 0x30,
};

// Answers.
enum PromptAnswer : int {
    kAnswerOk = 1,
    kAnswerCancel = 2,
    kAnswerYes = 6,
    kAnswerNo = 7,
};

class MessagePrompt {
  public:
    virtual ~MessagePrompt() = default;

    // Shows text under caption (empty caption reads "Error") and returns the
    // answer. OK answers with the default button the caller passed.
    virtual int Ask(const std::string& text, const std::string& caption, int style,
                    int defaultButton) = 0;

    // Shorthands for the common forms.
    void Tell(const std::string& text, const std::string& caption = {}, int style = kOk) {
        Ask(text, caption, style, kAnswerOk);
    }
    bool AskYes(const std::string& text, const std::string& caption, int defaultButton) {
        return Ask(text, caption, kYesNo, defaultButton) == kAnswerYes;
    }

    // The questions of the peak fit (keep, add or remove a peak): Yes, No or
    // Cancel, which the fit takes as Abort. The desktop overrides it with a
    // box that leaves the plot usable while it waits.
    virtual int AskDuringFit(const std::string& text, const std::string& caption) {
        return Ask(text, caption, kYesNoCancel, kAnswerYes);
    }
};

// Caption shown when a prompt gives none.
std::string CaptionOrDefault(const std::string& caption);

// Unattended runs: nobody is at the keyboard. Each prompt is written to
// standard error and appended to a log file, and answered with the default.
class AutomatedPrompt : public MessagePrompt {
  public:
    explicit AutomatedPrompt(std::filesystem::path logFile);
    int Ask(const std::string& text, const std::string& caption, int style,
            int defaultButton) override;

    // Collects the prompts from now on as well, one line each (a run handed
    // over by another copy, whose caller prints them).
    void StartTranscript();
    std::string TakeTranscript();

  private:
    void Log(const std::string& line);

    std::filesystem::path logFile_;
    bool logRefusalTold_ = false;
    bool transcribing_ = false;
    std::string transcript_;
};

// Passes every prompt on to another, which can be changed while the
// workspace keeps its reference: the desktop window's dialogues normally,
// the log while an automated run handed over by a later copy runs in the
// window's process with nobody to answer.
class ForwardingPrompt : public MessagePrompt {
  public:
    explicit ForwardingPrompt(MessagePrompt& to) : to_(&to) {}
    void ForwardTo(MessagePrompt& to) { to_ = &to; }
    int Ask(const std::string& text, const std::string& caption, int style,
            int defaultButton) override {
        return to_->Ask(text, caption, style, defaultButton);
    }
    int AskDuringFit(const std::string& text, const std::string& caption) override {
        return to_->AskDuringFit(text, caption);
    }

  private:
    MessagePrompt* to_;
};

// Benchmarks and fuzzing: nobody answers and nothing is shown or kept;
// every question takes its default, as in an unattended run.
class QuietPrompt : public MessagePrompt {
  public:
    int Ask(const std::string&, const std::string&, int, int defaultButton) override {
        return defaultButton;
    }
};

// Tests: answers come from a queue (the default button once it is empty) and
// every prompt is recorded.
class ScriptedPrompt : public MessagePrompt {
  public:
    struct Record {
        std::string text;
        std::string caption;
        int style = 0;
        int defaultButton = 0;
        int answer = 0;
    };

    void Queue(int answer) { answers_.push_back(answer); }
    int Ask(const std::string& text, const std::string& caption, int style,
            int defaultButton) override;

    const std::vector<Record>& prompts() const { return prompts_; }
    // True when any prompt text or caption contains the given words.
    bool Saw(const std::string& words) const;
    void Clear() { prompts_.clear(); }

  private:
    std::deque<int> answers_;
    std::vector<Record> prompts_;
};

}  // namespace corvalites
