#include "shell/program.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "analysis/parameters/defaults_load.h"
#include "platform/command_handoff.h"
#include "platform/drive_type.h"
#include "platform/file_io.h"
#include "platform/host.h"
#include "platform/instance_marker.h"
#include "platform/report_printer.h"
#include "shell/automated_run.h"
#include "shell/command_line.h"
#include "shell/run_summary.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;
namespace {

constexpr const char* kActiveFlagName = "activeflag.$$$";
constexpr const char* kUserFileName = "user.$$$";
constexpr const char* kLogFileName = "corvalites.log";

// An unattended caller is recognised before the command line is parsed, so
// that start-up questions take the answer that ends rather than waits.
bool AsksForBatch(const std::vector<std::string>& words) {
    std::string bare;
    for (const auto& token : SplitCommandLine(words, &bare))
        if (token.keyword == "batch") return true;
    return false;
}

fs::path ProgramDirectory() {
    if (const char* dir = std::getenv("CORVALITES_PROGRAM_DIR"); dir && *dir) return dir;
    return ExecutableDirectory();
}

// Holds the markers of a running copy and removes them at exit.
struct Markers {
    ActiveFlag flag;
    fs::path userFile;
    ~Markers() {
        if (flag.held()) {
            flag.Release();
            std::error_code ec;
            fs::remove(userFile, ec);
        }
    }
};

// Takes "activeflag.$$$", or learns that this computer already holds it.
// Returns false when the user gives up.
bool TakeActiveFlag(Workspace& ws, Markers& markers, const std::string& computer, bool unattended) {
    while (!markers.flag.Acquire(ws.workingDir / kActiveFlagName)) {
        std::string holder;
        if (const auto bytes = ReadWholeFile(ws.workingDir / kUserFileName)) {
            const auto n = std::min<std::size_t>(bytes->size(), 256);
            holder.assign(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(n));
        }
        if (!computer.empty() && ToLowerAscii(holder) == ToLowerAscii(computer)) return true;
        // Nobody can press OK in an unattended run: waiting would never end.
        const int answer =
            ws.prompt.Ask("Computer " + holder + " is already using Corvalites",
                          "Press Esc to Exit", kOkCancel, unattended ? kAnswerCancel : kAnswerOk);
        if (answer == kAnswerCancel) return false;
    }
    return true;
}

int StartUp(Workspace& ws, Markers& markers, bool unattended) {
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
    const std::string computer = ComputerName();
    if (!TakeActiveFlag(ws, markers, computer, unattended)) return 0;
    markers.userFile = ws.workingDir / kUserFileName;
    if (markers.flag.held() && !computer.empty()) {
        const std::vector<std::uint8_t> name(computer.begin(), computer.end());
        // Only the name other computers are told; the flag alone is the lock.
        (void)WriteFileAtomically(markers.userFile, name);
    }
    const auto libraries = FindFile(ws.programDir / "Libraries");
    if (!libraries || !DirectoryExists(*libraries)) {
        ws.prompt.Tell(
            "Could not find Library Directory:- " + (ws.programDir / "Libraries").string(), {},
            kOk | kIconError);
        return 0;
    }
    return 1;
}

// A command line handed over by a second copy runs as if it had been typed
// here; the second copy exits with its result.
int RunHandedOver(Workspace& ws, const std::vector<std::string>& words, bool* exitAfter) {
    if (words.empty()) return 1;
    ws.run = RunOptions{};
    if (!ParseCommandLine(ws, words)) return 0;
    if (!ws.run.automated) return 1;
    const int result = AutomatedRun(ws);
    std::fputs(DescribeRun(ws).c_str(), stdout);
    std::fflush(stdout);
    if (!ws.run.wait) *exitAfter = true;
    return result;
}

}  // namespace

int RunCorvalites(const std::vector<std::string>& words) {
    std::error_code ec;
    const fs::path workingDir = fs::current_path(ec);
    if (ec) {
        std::fprintf(stderr, "Corvalites: the working directory cannot be determined\n");
        return 0;
    }
    const fs::path socket = workingDir / kHandoffSocketName;
    if (const auto result = HandOffCommandLine(socket, words)) return *result;

    const bool unattended = AsksForBatch(words);
    AutomatedPrompt prompt(workingDir / kLogFileName);
    LoggingStatusLine status(false);
    Workspace ws(prompt, status);
    CupsPrinter printer;
    ws.printer = &printer;
    ws.workingDir = workingDir;
    ws.programDir = ProgramDirectory();
    RouteTerminationSignals(ws.stop);

    Markers markers;
    if (!StartUp(ws, markers, unattended)) return 0;
    std::unique_ptr<CommandListener> listener;
    if (markers.flag.held()) {
        std::string error;
        listener = CommandListener::Listen(socket, &error);
        if (!listener) std::fprintf(stderr, "Corvalites: %s\n", error.c_str());
    }

    if (!LoadDefaults(ws, 0)) return 0;
    ws.runResult = 1;
    const int parsed = ParseCommandLine(ws, words);
    if (!parsed) {
        (void)SaveDefaults(ws);  // told there; the run has failed already
        return 0;
    }
    if (!ws.run.automated) {
        ws.prompt.Tell(
            "The desktop window is not part of this version: use /batch /file=PATH "
            "for an automated analysis");
        (void)SaveDefaults(ws);
        return 0;
    }

    (void)AutomatedRun(ws);  // its result is ws.runResult
    std::fputs(DescribeRun(ws).c_str(), stdout);
    std::fflush(stdout);

    bool exitAfter = !ws.run.wait;
    while (!exitAfter && !ws.stop.Requested() && listener) {
        listener->ServeOne(
            [&](const std::vector<std::string>& handed) {
                return RunHandedOver(ws, handed, &exitAfter);
            },
            500);
    }
    // Defaults that cannot be saved at exit are told there; the run's result stands.
    (void)SaveDefaults(ws);
    return ws.runResult;
}

}  // namespace corvalites
