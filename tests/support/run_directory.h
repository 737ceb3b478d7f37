#pragma once
// A working directory that is also the program directory, ready for the real
// program: defaults, LIBRARIES and two small native spectra ("sample.dat"
// and "other.dat", told apart by their titles).

#include <string>
#include <vector>

#include "analysis/parameters/defaults_load.h"
#include "support/native_file_builder.h"
#include "support/process.h"
#include "support/shell_fixture.h"

namespace corvalites::testing {

struct RunDirectory : ShellFixture {
    RunDirectory() {
        ws.programDir = dir.path();
        std::filesystem::create_directories(dir / "LIBRARIES");
        ws.params.MaxWidthChange = 0.3f;
        EXPECT_EQ(SaveDefaults(ws), 1);
        NativeFileBuilder file;
        WriteBytes(dir / "sample.dat", file.Build());
        file.info.Title.set("Other sample");
        WriteBytes(dir / "other.dat", file.Build());
        // An analysis without its main report template fails the run.
        const std::string report = "Report of ?SPCF\r\n";
        WriteBytes(dir / "report.tpl", {report.begin(), report.end()});
    }
    int Run(const std::vector<std::string>& args, const std::string& tag = "run",
            const std::vector<std::string>& environment = {}) {
        return RunProgram(dir.path(), args, tag, environment);
    }
};

}  // namespace corvalites::testing
