#pragma once
// The status bar of the main window, or a log line in unattended runs.

#include <cstdio>
#include <string>
#include <vector>

namespace corvalites {

class StatusLine {
  public:
    virtual ~StatusLine() = default;
    virtual void Show(const std::string& text) = 0;
};

// Unattended runs: each status text goes to standard error when verbose.
class LoggingStatusLine : public StatusLine {
  public:
    explicit LoggingStatusLine(bool verbose) : verbose_(verbose) {}
    void Show(const std::string& text) override {
        if (verbose_ && !text.empty()) std::fprintf(stderr, "status: %s\n", text.c_str());
    }

  private:
    bool verbose_;
};

// Tests: keeps every text shown.
class RecordingStatusLine : public StatusLine {
  public:
    void Show(const std::string& text) override { shown.push_back(text); }
    std::string last() const { return shown.empty() ? std::string() : shown.back(); }
    std::vector<std::string> shown;
};

}  // namespace corvalites
