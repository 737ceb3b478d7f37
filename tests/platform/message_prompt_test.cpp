/*
 * Tests the two non-interactive prompts. AutomatedPrompt answers every question with its default
 * button, echoing each question to stderr and appending a line to an existing log. ScriptedPrompt
 * answers from a queue, falls back to the default once the queue is empty, and records every
 * prompt for later inspection.
 */
#include "platform/message_prompt.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/test_support.h"

namespace corvalites {
namespace {

// getline drops each newline and adds no empty entry for the final one, so the log gives exactly
// one entry per line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(AutomatedPrompt, AnswersTheDefaultAndAppendsToItsLog) {
    testing_support::ScratchDir dir;
    const auto log = dir / "prompts.log";
    testing_support::WriteText(log, "earlier run\n");
    // The log already holds a line, so constructing the prompt must append rather than truncate.
    AutomatedPrompt prompt(log);
    const struct {
        std::string text, caption;
        int style, defaultButton;
    } cases[] = {
        {"Could not create temporary file", "The working Directory must have write access",
         kOk | kIconError, kAnswerOk},
        {"Do you want to continue ?",
         "It is recommended that Corvalites is run on a Hard Disk Drive", kYesNo, kAnswerNo},
        {"Save changes to a Detector file ?", "", kYesNoCancel | kIconWarning, kAnswerCancel},
    };
    ::testing::internal::CaptureStderr();
    // Whatever the style, Ask returns the default button unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(prompt.Ask(c.text, c.caption, c.style, c.defaultButton), c.defaultButton);
    const std::string echoed = ::testing::internal::GetCapturedStderr();

    const auto lines = Lines(testing_support::ReadText(log));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "earlier run");
    for (std::size_t i = 0; i < 3; ++i) {
        // Only the end of each log line is checked: the caption, or the default one when it is
        // empty, then ": " and the text.
        const std::string expected = CaptionOrDefault(cases[i].caption) + ": " + cases[i].text;
        EXPECT_TRUE(lines[i + 1].ends_with(expected)) << lines[i + 1];
        EXPECT_NE(echoed.find(expected), std::string::npos);
    }
    // An empty caption is logged as "Error".
    EXPECT_TRUE(lines[3].ends_with("Error: Save changes to a Detector file ?"));
}

TEST(ScriptedPrompt, QueuedAnswersThenDefaults) {
    ScriptedPrompt prompt;
    // Queued answers are used in order: No makes the first AskYes false, and Cancel overrides
    // Ask's default of Ok.
    prompt.Queue(kAnswerNo);
    prompt.Queue(kAnswerCancel);
    EXPECT_FALSE(prompt.AskYes("Open Default Parameter file number 3",
                               "This Spectrum is from Detector 3", kAnswerYes));
    EXPECT_EQ(prompt.Ask("Computer lab2 is already using Corvalites", "Press Esc to Exit",
                         kOkCancel, kAnswerOk),
              kAnswerCancel);
    // The queue is now empty, so the default Yes is returned.
    EXPECT_TRUE(
        prompt.AskYes("Adjust the appropriate Analysis Parameters ?", "Dead Time", kAnswerYes))
        << "an empty queue answers the default";
    // Tell is recorded too, with caption "Error" and answer Ok, as seen[3] shows.
    prompt.Tell("This file has no extension");

    const auto& seen = prompt.prompts();
    ASSERT_EQ(seen.size(), 4u);
    // AskYes records its prompt with the kYesNo style.
    EXPECT_EQ(seen[0].style, kYesNo);
    EXPECT_EQ(seen[0].answer, kAnswerNo);
    EXPECT_EQ(seen[1].defaultButton, kAnswerOk);
    EXPECT_EQ(seen[2].answer, kAnswerYes);
    EXPECT_EQ(seen[3].caption, "Error");
    EXPECT_EQ(seen[3].answer, kAnswerOk);
    // Saw matches a substring of either the text ("already using") or the caption ("Press Esc").
    EXPECT_TRUE(prompt.Saw("already using"));
    EXPECT_TRUE(prompt.Saw("Press Esc"));
    EXPECT_FALSE(prompt.Saw("Unknown parameter"));
    prompt.Clear();
    EXPECT_TRUE(prompt.prompts().empty());
}

}  // namespace
}  // namespace corvalites
