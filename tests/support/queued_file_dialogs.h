#pragma once
// File choosers answered from a queue, as a user would pick files; an empty
// queue is Cancel. Each chooser's title, filter and starting directory are
// kept for the test to check.

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_dialogs.h"

namespace corvalites::testing {

class QueuedFileDialogs : public FileDialogs {
  public:
    void Queue(std::filesystem::path path) { answers.push_back(std::move(path)); }

    std::optional<std::filesystem::path> ChooseSaveFile(const std::string& title,
                                                        const std::string& filter,
                                                        const std::filesystem::path& startDir,
                                                        const std::string&) override {
        return Next(title, filter, startDir);
    }
    std::optional<std::filesystem::path> ChooseOpenFile(const std::string& title,
                                                        const std::string& filter,
                                                        const std::filesystem::path& startDir,
                                                        const std::string&) override {
        return Next(title, filter, startDir);
    }

    std::deque<std::filesystem::path> answers;
    std::vector<std::string> titles;  // every chooser shown, in order
    std::string lastTitle, lastFilter;
    std::filesystem::path lastStartDir;

  private:
    std::optional<std::filesystem::path> Next(const std::string& title, const std::string& filter,
                                              const std::filesystem::path& startDir) {
        titles.push_back(title);
        lastTitle = title;
        lastFilter = filter;
        lastStartDir = startDir;
        if (answers.empty()) return std::nullopt;
        std::filesystem::path next = std::move(answers.front());
        answers.pop_front();
        return next;
    }
};

}  // namespace corvalites::testing
