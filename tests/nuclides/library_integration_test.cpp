// The analysis library follows the parameters: the command line, the
// defaults file and the sample information each load the library they name.

#include <gtest/gtest.h>

#include "analysis/parameters/defaults_load.h"
#include "analysis/spectrum_open.h"
#include "library_fixture.h"
#include "shell/command_line.h"
#include "support/native_file_builder.h"

namespace corvalites {
namespace {

using testing::ShellFixture;

TEST(LibraryIntegration, CommandLineLoadsTheLibrary) {
    ShellFixture f;
    testing::PutLibrary(f, "two.lib", testing::Bytes(testing::TwoNuclideLibrary()));
    testing::PutLibrary(f, "text.lib", {'n', 'o', 't', ' ', 'a', ' ', 'l', 'i', 'b'});
    f.ws.params.AnalysisLib.set("Old.lib");
    EXPECT_EQ(ParseCommandLine(f.ws, {"/lib=two.lib"}), 1);
    EXPECT_EQ(f.ws.params.AnalysisLib.str(), "two.lib");
    EXPECT_EQ(f.ws.library.name, "two.lib");
    EXPECT_EQ(f.ws.library.nuclideCount(), 2);

    // A library that cannot be read leaves the previous one and its name.
    EXPECT_EQ(ParseCommandLine(f.ws, {"/lib=text.lib"}), 1);
    EXPECT_TRUE(f.prompt.Saw("Can only read Binary Files"));
    EXPECT_EQ(f.ws.params.AnalysisLib.str(), "two.lib");
    EXPECT_EQ(f.ws.library.name, "two.lib");
}

TEST(LibraryIntegration, DefaultsLoadTheirAnalysisLibrary) {
    ShellFixture f;
    testing::PutLibrary(f, "two.lib", testing::Bytes(testing::TwoNuclideLibrary()));
    f.ws.params.AnalysisLib.set("two.lib");
    f.ws.params.DetectorNumber = 0;
    ASSERT_EQ(SaveDefaults(f.ws), 1);

    ASSERT_EQ(LoadDefaults(f.ws, 0), 1);
    EXPECT_EQ(f.ws.library.name, "two.lib");
    EXPECT_EQ(f.ws.library.nuclideCount(), 2);

    // Detector 0 always reads it again; another detector only when its
    // defaults name another library.
    f.ws.library.records.pop_back();
    ASSERT_EQ(LoadDefaults(f.ws, 0), 1);
    EXPECT_EQ(f.ws.library.nuclideCount(), 2);
    f.ws.params.DetectorNumber = 3;
    ASSERT_EQ(SaveDefaults(f.ws), 1);
    f.ws.library.records.pop_back();
    ASSERT_EQ(LoadDefaults(f.ws, 3), 1);
    EXPECT_EQ(f.ws.library.nuclideCount(), 1);
}

TEST(LibraryIntegration, SampleGeometryNamesTheAnalysisLibrary) {
    ShellFixture f;
    testing::NativeFileBuilder file;
    file.info.DetNum = 1;
    file.calibration.geometryDescription.set("POT1 500 ml");
    testing::WriteBytes(f.dir / "sample.dat", file.Build());
    testing::PutLibrary(f, "G1_POT1.LIB", testing::Bytes(testing::TwoNuclideLibrary()));
    f.ws.params.SetLibsFromSample = 1;
    f.ws.params.AnalysisLib.set("other.lib");
    f.ws.spectrum.format = kFormatNative;
    f.ws.spectrum.fileName = "sample.dat";
    ASSERT_EQ(OpenSpectrum(f.ws, false), 1);
    EXPECT_EQ(f.ws.params.AnalysisLib.str(), "G1_POT1.LIB");
    EXPECT_EQ(f.ws.library.name, "G1_POT1.LIB");
    EXPECT_EQ(f.ws.library.nuclideCount(), 2);
}

}  // namespace
}  // namespace corvalites
