#pragma once
// Printing a report file on the default printer. Automated runs print
// through CUPS; tests and the desktop window supply their own printer.

#include <filesystem>
#include <string>

namespace corvalites {

enum class PrintOutcome {
    Printed,
    NoPrinter,  // nothing to print on: said, but not a failure of the run
    Failed,
};

struct PrintResult {
    PrintOutcome outcome = PrintOutcome::Failed;
    std::string message;  // for the log when not printed
};

class ReportPrinter {
  public:
    virtual ~ReportPrinter() = default;
    virtual PrintResult Print(const std::filesystem::path& file) = 0;
};

// CUPS through its command-line clients: "lpstat -d" names the default
// destination and "lp" queues the file on it. The commands are settings so
// that a site (or a test) can put its own in their place.
class CupsPrinter : public ReportPrinter {
  public:
    explicit CupsPrinter(std::string lpCommand = "lp", std::string lpstatCommand = "lpstat")
        : lp_(std::move(lpCommand)), lpstat_(std::move(lpstatCommand)) {}
    PrintResult Print(const std::filesystem::path& file) override;

  private:
    std::string lp_;
    std::string lpstat_;
};

}  // namespace corvalites
