#include "platform/report_printer.h"

#include "platform/run_command.h"

namespace corvalites {

namespace {

std::string Quoted(const std::filesystem::path& file) {
    return "\"" + file.filename().string() + "\"";
}

}  // namespace

PrintResult CupsPrinter::Print(const std::filesystem::path& file) {
    PrintResult result;
    const CommandOutcome query = RunCommand({lpstat_, "-d"});
    // Without the CUPS clients, or with no default destination, there is
    // nothing to print on; lpstat says "no system default destination" then.
    if (!query.started || query.exitStatus != 0 ||
        query.output.find("system default destination:") == std::string::npos) {
        result.outcome = PrintOutcome::NoPrinter;
        result.message = "No default printer is configured: " + Quoted(file) + " was not printed";
        return result;
    }
    // "--" keeps a file name beginning with '-' from being read as an option.
    const CommandOutcome job =
        RunCommand({lp_, "-t", file.filename().string(), "--", file.string()});
    if (job.started && job.exitStatus == 0) {
        result.outcome = PrintOutcome::Printed;
        return result;
    }
    result.outcome = PrintOutcome::Failed;
    std::string detail = job.output;
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.pop_back();
    result.message = "Could not print " + Quoted(file) + (detail.empty() ? "" : ": " + detail);
    return result;
}

}  // namespace corvalites
