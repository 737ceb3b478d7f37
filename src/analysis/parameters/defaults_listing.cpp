/*
 * Lists the defaults files in the defaults directory whose names have the form
 * "<application>.<three digits>". A shared scan parses each regular file name and passes only
 * valid ones to a visitor. Two queries build on it, one giving the detectors that have files for
 * an application and one giving the applications that have files for a detector, each sorted and
 * without duplicates.
 */
#include "analysis/parameters/defaults_listing.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/plain_names.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;
namespace {

// A detector of -1 marks a name that is not a defaults file.
struct DefaultsName {
    std::string app;
    int detector = -1;
};

// "<application>.<three digits>", or detector -1 for any other name.
DefaultsName ParseDefaultsName(const std::string& file) {
    const auto dot = file.rfind('.');
    // The dot must have exactly three characters after it, so "Normal.007" qualifies while
    // "Normal.07" and "Normal.0071" do not.
    if (dot == std::string::npos || file.size() - dot != 4) return {};
    const std::string digits = file.substr(dot + 1);
    // Every character is a digit, so std::stoi cannot throw here and gives a value from 0 to 999.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    DefaultsName name{file.substr(0, dot), std::stoi(digits)};
    if (!IsValidApplicationName(name.app)) return {};
    return name;
}

template <typename Visit>
void ForEachDefaultsFile(const Workspace& ws, Visit visit) {
    std::error_code ec;
    // The error_code overloads do not throw. An unreadable directory, or an error part way
    // through, simply ends the scan with what was found so far.
    for (fs::directory_iterator it(ws.defaultFilesDir(), ec), end; !ec && it != end;
         it.increment(ec)) {
        // Directories and other non-regular entries are skipped, even when their names have the
        // right form.
        if (!it->is_regular_file(ec)) continue;
        const DefaultsName name = ParseDefaultsName(it->path().filename().string());
        // Detector 000 passes this test; each caller applies its own range.
        if (name.detector >= 0) visit(name);
    }
}

}  // namespace

std::vector<int> DetectorsWithDefaults(const Workspace& ws, const std::string& appName) {
    std::vector<int> detectors;
    ForEachDefaultsFile(ws, [&](const DefaultsName& name) {
        // File 000 and numbers above 99 are excluded, and the application is matched without
        // regard to case.
        if (name.detector >= 1 && name.detector <= 99 && SameNameIgnoringCase(name.app, appName))
            detectors.push_back(name.detector);
    });
    std::sort(detectors.begin(), detectors.end());
    // After sorting, unique drops repeats, such as two files whose names differ only in case, so
    // each number appears once.
    detectors.erase(std::unique(detectors.begin(), detectors.end()), detectors.end());
    return detectors;
}

std::vector<std::string> ApplicationsWithDefaults(const Workspace& ws, int detector) {
    std::vector<std::string> apps;
    ForEachDefaultsFile(ws, [&](const DefaultsName& name) {
        if (name.detector == detector) apps.push_back(name.app);
    });
    std::sort(apps.begin(), apps.end());
    // Names that are equal apart from case are merged when they sit next to each other after the
    // sort, keeping the first spelling.
    apps.erase(std::unique(apps.begin(), apps.end(),
                           [](const std::string& a, const std::string& b) {
                               return SameNameIgnoringCase(a, b);
                           }),
               apps.end());
    return apps;
}

}  // namespace corvalites
