// Printing goes through stand-in CUPS clients written by the test, so the
// three outcomes (printed, no printer, failed) are seen without a printer.

#include "platform/report_printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/run_command.h"
#include "test_support.h"

namespace corvalites {
namespace {

using testing_support::ReadText;
using testing_support::ScratchDir;
using testing_support::WriteText;

// Writes a shell script that stands in for a client program and makes it executable; the chmod
// result is not checked.
std::string Script(const ScratchDir& dir, const std::string& name, const std::string& body) {
    const auto path = dir / name;
    WriteText(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path.string();
}

TEST(RunCommandTest, CapturesOutputAndExitStatusWithoutAShell) {
    // Each argument is passed on its own, so ';' and "$HOME" reach echo unchanged, and echo joins
    // them with a space and a newline.
    const CommandOutcome echo = RunCommand({"/bin/echo", "a;b", "$HOME"});
    EXPECT_TRUE(echo.started);
    EXPECT_EQ(echo.exitStatus, 0);
    EXPECT_EQ(echo.output, "a;b $HOME\n");  // no shell expanded or split anything

    // A program that cannot be run reports started as false instead of an exit status.
    const CommandOutcome missing = RunCommand({"/nonexistent/program"});
    EXPECT_FALSE(missing.started);
}

// The two body fields are the scripts for lpstat and lp. The message must contain messagePart, and
// an empty part matches any message.
struct PrinterCase {
    const char* name;
    const char* lpstatBody;
    const char* lpBody;
    PrintOutcome expected;
    const char* messagePart;
};

class CupsPrinterTest : public ::testing::TestWithParam<PrinterCase> {};

TEST_P(CupsPrinterTest, ReportsWhatHappened) {
    const PrinterCase& c = GetParam();
    ScratchDir dir;
    const auto jobLog = dir / "job.log";
    const std::string lpstat = Script(dir, "lpstat", c.lpstatBody);
    const std::string lp = Script(
        dir, "lp", std::string("printf '%s|' \"$@\" > '") + jobLog.string() + "'\n" + c.lpBody);
    // The leading '-' checks that the file name is never taken as an option.
    const auto report = dir / "-Main Report.txt";
    WriteText(report, "report\r\n");

    CupsPrinter printer(lp, lpstat);
    const PrintResult result = printer.Print(report);
    EXPECT_EQ(result.outcome, c.expected);
    EXPECT_NE(result.message.find(c.messagePart), std::string::npos) << result.message;
    // The title passed with -t is the report's bare file name.
    if (c.expected == PrintOutcome::Printed) {
        // The file name follows "--", so a leading '-' is not an option.
        EXPECT_EQ(ReadText(jobLog), "-t|-Main Report.txt|--|" + report.string() + "|");
    }
    // When no default printer is found, lp is never started.
    if (c.expected == PrintOutcome::NoPrinter) {
        EXPECT_FALSE(std::filesystem::exists(jobLog));
    }
}

// A reported default destination prints. lpstat reporting no default, or failing, means no
// printer. lp exiting with 1 fails, and its stderr becomes the message.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, CupsPrinterTest,
    ::testing::Values(PrinterCase{"Printed", "echo 'system default destination: office'\n",
                                  "exit 0\n", PrintOutcome::Printed, ""},
                      PrinterCase{"NoDefault", "echo 'no system default destination'\n", "exit 0\n",
                                  PrintOutcome::NoPrinter, "No default printer is configured"},
                      PrinterCase{"SchedulerDown",
                                  "echo 'lpstat: No destinations added.' >&2; exit 1\n", "exit 0\n",
                                  PrintOutcome::NoPrinter, "was not printed"},
                      PrinterCase{"JobRefused", "echo 'system default destination: office'\n",
                                  "echo 'lp: Unable to print' >&2; exit 1\n", PrintOutcome::Failed,
                                  "lp: Unable to print"}),
    [](const auto& info) { return std::string(info.param.name); });

// Clients that cannot be run count as no printer rather than as a failed job, and the report file
// need not exist.
TEST(CupsPrinterTest, MissingClientsMeanNoPrinter) {
    ScratchDir dir;
    CupsPrinter printer("/nonexistent/lp", "/nonexistent/lpstat");
    EXPECT_EQ(printer.Print(dir / "Main Report.txt").outcome, PrintOutcome::NoPrinter);
}

}  // namespace
}  // namespace corvalites
