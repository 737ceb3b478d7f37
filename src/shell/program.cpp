#include "shell/program.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>

#include "analysis/parameters/defaults_load.h"
#include "platform/command_handoff.h"
#include "platform/drive_type.h"
#include "platform/file_io.h"
#include "platform/host.h"
#include "platform/instance_marker.h"
#include "platform/message_prompt.h"
#include "platform/report_printer.h"
#include "shell/automated_run.h"
#include "shell/batch_jobs.h"
#include "shell/command_line.h"
#include "shell/desktop_launcher.h"
#include "shell/run_summary.h"
#include "shell/single_copy.h"
#include "shell/start_settings.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;
namespace {

constexpr const char* kLogFileName = "corvalites.log";

fs::path ProgramDirectory() {
    if (const char* dir = std::getenv("CORVALITES_PROGRAM_DIR"); dir && *dir) return dir;
    return ExecutableDirectory();
}

// The checks before the directory is taken, then the taking (or the hand-off
// of the command line). nullopt: this copy runs; else the exit code.
std::optional<int> StartUp(Workspace& ws, DirectoryClaim& claim, const std::vector<std::string>& words,
                           const StartSettings& settings) {
    const std::time_t startTime = std::time(nullptr);
    if (DriveTypeOf(ws.workingDir) == DriveType::Removable &&
        !ws.prompt.AskYes("Do you want to continue ?",
                          "It is recommended that Corvalites is run on a Hard Disk Drive",
                          kAnswerNo))
        return 0;
    if (!ProveWriteAccess(ws.workingDir, "templib.$$$")) {
        ws.prompt.Tell("Could not create temporary file",
                       "The working Directory must have write access", kOk | kIconError);
        return 0;
    }
    if (auto ended = claim.TakeOrHandOver(words, settings, ws.prompt)) return ended;
    // Holding the directory: what killed copies left behind can go.
    RemoveStaleTemporaryFiles(ws.workingDir, startTime);
    RemoveStaleTemporaryFiles(ws.workingDir / "DefaultFiles", startTime);
    const auto libraries = FindFile(ws.programDir / "Libraries");
    if (!libraries || !DirectoryExists(*libraries)) {
        ws.prompt.Tell(
            "Could not find Library Directory:- " + (ws.programDir / "Libraries").string(), {},
            kOk | kIconError);
        return 0;
    }
    return std::nullopt;
}

// A command line handed over by a later copy runs as if it had been typed
// here; that copy prints the summary and messages and exits with the result.
// In the desktop program `windowPrompt` is the workspace's prompt: the run
// then answers from the log too, since nobody at the window is waiting for it.
HandoffReply RunHandedOver(Workspace& ws, AutomatedPrompt& prompt, ForwardingPrompt* windowPrompt,
                           const std::vector<std::string>& words, bool* exitAfter) {
    HandoffReply reply;
    reply.result = 1;
    if (words.empty()) return reply;
    prompt.StartTranscript();
    ws.run = RunOptions{};
    if (!ParseCommandLine(ws, words)) {
        reply.result = 0;
    } else if (ws.run.automated) {
        if (windowPrompt) windowPrompt->ForwardTo(prompt);
        reply.result = AutomatedRun(ws);
        reply.summary = DescribeRun(ws);
        if (!ws.run.wait) *exitAfter = true;
    }  // else the desktop window shows what was opened when it refreshes
    reply.messages = prompt.TakeTranscript();
    return reply;
}

}  // namespace

bool AsksForAutomatedRun(const std::vector<std::string>& words) {
    std::string barePath;
    for (const CommandToken& token : SplitCommandLine(words, &barePath))
        if (token.keyword == "batch") return true;
    return false;
}

int RunCorvalites(const std::vector<std::string>& words, DesktopLauncher* desktop) {
    // A file-size limit must fail the write, not kill the run mid-file.
    std::signal(SIGXFSZ, SIG_IGN);
    std::error_code ec;
    const fs::path workingDir = fs::current_path(ec);
    if (ec) {
        std::fprintf(stderr, "Corvalites: the working directory cannot be determined\n");
        return 0;
    }
    const StartSettings settings = ReadStartSettings();
    AutomatedPrompt prompt(workingDir / kLogFileName);
    LoggingStatusLine status(false);
    // The window's own prompts once it is there; unattended ones otherwise.
    ForwardingPrompt windowPrompt(desktop ? desktop->prompt() : prompt);
    Workspace ws(windowPrompt, desktop ? desktop->status() : status);
    CupsPrinter printer;
    // A spectrum's process of a parallel batch leaves its printing to the
    // batch, which prints in list order.
    DeferredPrinter deferred(workingDir / kDeferredPrintsName);
    ws.printer = IsBatchJob() ? static_cast<ReportPrinter*>(&deferred) : &printer;
    ws.workingDir = workingDir;
    ws.programDir = ProgramDirectory();
    if (desktop) desktop->Attach(ws);
    RouteTerminationSignals(ws.stop);

    DirectoryClaim claim(workingDir);
    if (const auto ended = StartUp(ws, claim, words, settings)) return *ended;

    if (!LoadDefaults(ws, 0)) return 0;
    ws.runResult = 1;
    const int parsed = ParseCommandLine(ws, words);
    if (!parsed) {
        (void)SaveDefaults(ws);  // told there; the run has failed already
        return 0;
    }
    bool exitAfter = !ws.run.wait;
    const auto serveQueued = [&](int waitMs) {
        if (!claim.listener()) return CommandListener::Served::Idle;
        return claim.listener()->ServeOne(
            [&](const std::vector<std::string>& handed) {
                HandoffReply reply =
                    RunHandedOver(ws, prompt, desktop ? &windowPrompt : nullptr, handed, &exitAfter);
                if (desktop) windowPrompt.ForwardTo(desktop->prompt());
                return reply;
            },
            waitMs);
    };
    if (!ws.run.automated && desktop) {
        exitAfter = false;
        const int result = desktop->Run(ws, [&] {
            DesktopLauncher::HandOverServed served;
            while (!exitAfter) {
                const auto one = serveQueued(0);
                if (one == CommandListener::Served::Idle) break;
                if (one == CommandListener::Served::Ran) served.any = true;
            }
            served.exit = exitAfter;
            return served;
        });
        claim.Release();
        (void)SaveDefaults(ws);
        return result;
    }
    if (!ws.run.automated) {
        ws.prompt.Tell(DisplayAvailable()
                           ? "The desktop window is not installed: use /batch /file=PATH "
                             "for an automated analysis"
                           : "There is no display to open the desktop window on: use /batch "
                             "/file=PATH for an automated analysis");
        (void)SaveDefaults(ws);
        return 0;
    }

    (void)AutomatedRun(ws);  // its result is ws.runResult
    std::fputs(ws.run.batchGiven() ? (ws.run.batchSummary + "\n").c_str() : DescribeRun(ws).c_str(),
               stdout);
    std::fflush(stdout);

    // Later copies queue their command lines on the socket: a copy that waits
    // serves them until it is stopped; one that ends serves those already
    // queued first, so none of them has to start over.
    exitAfter = !ws.run.wait;
    while (claim.listener() && !ws.stop.Requested()) {
        const auto served = serveQueued(exitAfter ? 0 : 500);
        if (served == CommandListener::Served::Idle && exitAfter) break;
    }
    claim.Release();
    // Defaults that cannot be saved at exit are told there; the run's result stands.
    (void)SaveDefaults(ws);
    return ws.runResult;
}

}  // namespace corvalites
