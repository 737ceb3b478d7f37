// The real program opens each sample file of a foreign format in the test
// data from the command line, as acquisition software would hand it over.

#include <fstream>
#include <sstream>

#include "analysis/parameters/defaults_load.h"
#include "reader_fixture.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace corvalites {
namespace {

using testing::ReadText;

// Runs the built program in batch mode on each real sample file of a foreign format, then checks
// its output and log. Each Opened value gives a test-data path, the format name the run must print
// in parentheses, and the channel count it must report. SetUp makes the temporary directory the
// program directory and fills it with defaults and a report template before each case, so the run
// can finish its analysis. PrintTo lets Google Test show just the path when a case fails.
struct Opened {
    const char* path;
    const char* format;
    int channels;
};

// Google Test finds this overload next to the parameter type and prints only the path in failure
// messages.
void PrintTo(const Opened& o, std::ostream* out) {
    *out << o.path;
}

class OpenFromCommandLineRealData : public testing::ReaderTest,
                                    public ::testing::WithParamInterface<Opened> {
  protected:
    void SetUp() override {
        // A working directory that is also the program directory.
        ws.programDir = dir.path();
        // The LIBRARIES folder is created first; SaveDefaults then writes the defaults into the
        // program directory and must return 1.
        std::filesystem::create_directories(dir / "LIBRARIES");
        ASSERT_EQ(SaveDefaults(ws), 1);
        // The run analyses the spectrum, which needs the main report template.
        std::ofstream(dir / "report.tpl", std::ios::binary) << "Report of ?SPCF\r\n";
    }
};

TEST_P(OpenFromCommandLineRealData, BatchRunOpensTheFile) {
    std::filesystem::path path;
    ASSERT_TRUE(testing::FindTestData(GetParam().path, &path));
    // The program gets an absolute canonical path, because it runs with the temporary directory as
    // its working directory.
    const std::string file = std::filesystem::canonical(path).string();
    // RunProgram must return 1; when it does not, the run's error file is printed.
    EXPECT_EQ(testing::RunProgram(dir.path(), {"/batch", "/file=" + file}), 1)
        << ReadText(dir / "run.err");
    const std::string out = ReadText(dir / "run.out");
    // The output must name the format in parentheses and give the channel count after the padded
    // label.
    EXPECT_NE(out.find(std::string("(") + GetParam().format + ")"), std::string::npos) << out;
    EXPECT_NE(out.find("Channels      " + std::to_string(GetParam().channels)), std::string::npos)
        << out;
    // The log must contain no read error, even when the output looks right.
    EXPECT_EQ(ReadText(dir / "corvalites.log").find("Error reading"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Shared, OpenFromCommandLineRealData,
    ::testing::Values(Opened{"formats/chn/8H4275.Chn", "Ortec CHN", 8192},
                      Opened{"formats/spc/8H4275_float.Spc", "Ortec SPC", 8192},
                      Opened{"formats/spc/Alcatraz14.Spc", "Ortec SPC", 8192},
                      Opened{"formats/cnf/BEGe.CNF", "Canberra Genie_PC", 8192},
                      Opened{"formats/cnf/LaBr.CNF", "Canberra Genie_PC", 1024},
                      Opened{"formats/cnf/falcon5000_20141201.cnf", "Canberra Genie_PC", 4096},
                      Opened{"formats/mca/CALIB.MCA", "Canberra S100", 8192},
                      Opened{"formats/mca/STRAIGHT.MCA", "Canberra S100", 8192},
                      Opened{"formats/iec/hpge_dummy_test_01.iec", "IEC 1455", 2048},
                      Opened{"formats/iec/hpge_dummy_test_02a.iec", "IEC 1455", 2048},
                      Opened{"formats/iec/hpge_dummy_test_02b.iec", "IEC 1455", 2048},
                      Opened{"formats/iec/hpge_dummy_test_03.iec", "IEC 1455", 2048},
                      Opened{"formats/iec/hpge_dummy_test_04.iec", "IEC 1455", 2048},
                      Opened{"formats/iec/hpge_dummy_test_05.iec", "IEC 1455", 2048},
                      Opened{"iaea1995/CALIB.CHN", "Ortec CHN", 8192},
                      Opened{"iaea1995/CALIB_cal.CHN", "Ortec CHN", 8192},
                      Opened{"iaea1995/STRAIGHT.CHN", "Ortec CHN", 8192},
                      Opened{"iaea1995/STRAIGHT_cal.CHN", "Ortec CHN", 8192},
                      Opened{"iaea1995/DISTORT.CHN", "Ortec CHN", 8192},
                      Opened{"iaea1995/DISTORT_cal.CHN", "Ortec CHN", 8192}));

}  // namespace
}  // namespace corvalites
