/*
 * Tests of how command-line words become run options. SplitCommandLine turns the words into
 * keyword tokens and sets aside a lone bare path. ParseCommandLine applies the tokens to a
 * ShellFixture workspace's run flags and params, and reports problems through the fixture's
 * scripted prompt. It returns 1 when the run should go on and 0 when it should stop. Each test
 * builds its own fixture, so no state passes between tests.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/shell_fixture.h"

namespace corvalites {
namespace {

using Words = std::vector<std::string>;

TEST(SplitCommandLine, SeparatesKeywordsValuesAndBarePaths) {
    std::string bare;
    // "--" is taken like "/", and the keyword is lowercased while the value keeps its case;
    // "Sample.DAT" carries no prefix, so it is joined to the previous value with a space.
    auto tokens = SplitCommandLine({"/BATCH", "--File=/Data/My", "Sample.DAT", "/wait  "}, &bare);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].keyword, "batch");
    EXPECT_FALSE(tokens[0].hasValue);
    EXPECT_EQ(tokens[1].keyword, "file");
    EXPECT_EQ(tokens[1].value, "/Data/My Sample.DAT");  // kept as typed, words rejoined
    EXPECT_EQ(tokens[2].keyword, "wait");               // trailing blanks removed
    EXPECT_TRUE(bare.empty());

    // This word starts with "/" but comes out as the bare path, not as a keyword token.
    tokens = SplitCommandLine({"/home/lab/spectra/a.chn"}, &bare);
    EXPECT_TRUE(tokens.empty());
    EXPECT_EQ(bare, "/home/lab/spectra/a.chn");
}

// Each line: the words, then the flags expected afterwards.
struct FlagCase {
    Words words;
    // These five flags are in the same order as the five checks in SetTheRunOptions and the
    // initialisers of the table below.
    bool automated, analyse, display, save, update;
};

// Names the case by its command line in test listings.
void PrintTo(const FlagCase& c, std::ostream* out) {
    for (const auto& word : c.words) *out << word << ' ';
}

// Empty fixture: it only gives TEST_P access to GetParam() for each FlagCase.
class CommandFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(CommandFlags, SetTheRunOptions) {
    testing::ShellFixture f;
    const auto& c = GetParam();
    (void)ParseCommandLine(f.ws, c.words);  // some lines fail; the flags are set all the same
    EXPECT_EQ(f.ws.run.automated, c.automated);
    EXPECT_EQ(f.ws.run.analyse, c.analyse);
    EXPECT_EQ(f.ws.run.display, c.display);
    EXPECT_EQ(f.ws.run.save, c.save);
    EXPECT_EQ(f.ws.run.update, c.update);
}

// The order of the words matters. /display before /batch ends with display false, and after /batch
// it stays true. /UPDATE alone expects both save and update, and /quauto sets display without
// automation.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandFlags,
    ::testing::Values(
        FlagCase{{"/display", "/batch"}, true, true, false, false, false},
        FlagCase{{"/batch", "/display"}, true, true, true, false, false},
        // /batch after a calibration request analyses after it; before, it only calibrates.
        FlagCase{{"/enecal", "/batch"}, true, true, false, false, false},
        FlagCase{{"/batch", "/enecal"}, true, false, false, false, false},
        FlagCase{{"/batch", "/shape", "/effcal"}, true, false, false, false, false},
        FlagCase{{"--batch", "/autocal"}, true, false, false, false, false},
        FlagCase{{"/quauto"}, false, false, true, false, false},
        FlagCase{{"/save"}, false, false, false, true, false},
        FlagCase{{"/UPDATE"}, false, false, false, true, true}));

// All six keywords are accepted together: the result is 1 and no prompt is raised.
TEST(ParseCommandLine, RequestFlagsAndSettingsTakeEffect) {
    testing::ShellFixture f;
    EXPECT_EQ(ParseCommandLine(f.ws, {"/wait", "/print", "/savebkg", "/geo=7", "/src=/x/Cal.ENC",
                                      "/report=Lab.tpl"}),
              1);
    EXPECT_TRUE(f.ws.run.wait);
    EXPECT_TRUE(f.ws.run.print);
    EXPECT_TRUE(f.ws.run.saveAsBackground);
    EXPECT_EQ(f.ws.params.DefaultGeometry, 7);
    EXPECT_EQ(f.ws.run.sourcePath, "/x/Cal.ENC");
    EXPECT_EQ(f.ws.params.ReportTemplate.str(), "Lab.tpl");
    EXPECT_TRUE(f.prompt.prompts().empty());
}

TEST(ParseCommandLine, UnknownTokenIsReportedAndParsingGoesOn) {
    testing::ShellFixture f;
    // The unknown token raises one prompt with both text and caption, yet the result stays 1 and
    // the later /wait still takes effect.
    EXPECT_EQ(ParseCommandLine(f.ws, {"/frobnicate=2", "/wait"}), 1);
    ASSERT_EQ(f.prompt.prompts().size(), 1u);
    EXPECT_EQ(f.prompt.prompts()[0].text, "Unknown parameter:- frobnicate=2");
    EXPECT_EQ(f.prompt.prompts()[0].caption, "All parameters should be preceded by:- /");
    EXPECT_TRUE(f.ws.run.wait);
}

TEST(ParseCommandLine, AutomatedRunWithoutFileStops) {
    testing::ShellFixture f;
    // /batch with no /file= returns 0, which stops the run.
    EXPECT_EQ(ParseCommandLine(f.ws, {"/batch"}), 0);
    EXPECT_TRUE(f.prompt.Saw("No filename was specified (use the '/file=' keyword)"));
}

TEST(ParseCommandLine, RelativeBarePathIsRefused) {
    testing::ShellFixture f;
    // A relative bare path is refused, unlike the absolute path that SplitCommandLine kept as
    // bare.
    EXPECT_EQ(ParseCommandLine(f.ws, {"a.chn"}), 0);
    EXPECT_TRUE(
        f.prompt.Saw("All Command line parameters should be preceded by the character:- /"));
}

TEST(ParseCommandLine, EmptyLineGoesOn) {
    testing::ShellFixture f;
    EXPECT_EQ(ParseCommandLine(f.ws, {}), 1);
    EXPECT_TRUE(f.prompt.prompts().empty());
}

TEST(ParseCommandLine, BadExtensionEndsTheParse) {
    testing::ShellFixture f;
    // An unknown extension and no extension at all both return 0, each with its own message.
    EXPECT_EQ(ParseCommandLine(f.ws, {"/batch", "/file=/tmp/sample.xyz"}), 0);
    EXPECT_TRUE(f.prompt.Saw("Unknown Spectrum data file extension:- xyz"));
    f.prompt.Clear();
    EXPECT_EQ(ParseCommandLine(f.ws, {"/batch", "/file=/tmp/sample"}), 0);
    EXPECT_TRUE(f.prompt.Saw("This file has no extension"));
}

TEST(ParseCommandLine, LibrariesMustExistAndBePlainNames) {
    testing::ShellFixture f;
    std::ofstream(f.ws.librariesDir() / "Soil.pks") << "x";
    std::ofstream(f.ws.librariesDir() / "Air.lib") << "x";
    f.ws.params.AnalysisLib.set("Old.lib");

    // A missing library and a name with "../" get the same message, and neither stops the parse.
    // /pkslib and /lodlib also switch on UseLibSearch and CalcLOD.
    EXPECT_EQ(ParseCommandLine(f.ws, {"/pkslib=Soil.pks", "/lodlib=Air.lib", "/lib=missing.lib",
                                      "/lib=../Air.lib"}),
              1);
    EXPECT_EQ(f.ws.params.PeakSearchLib.str(), "Soil.pks");
    EXPECT_EQ(f.ws.params.UseLibSearch, 1);
    EXPECT_EQ(f.ws.params.LODLib.str(), "Air.lib");
    EXPECT_EQ(f.ws.params.CalcLOD, 1);
    EXPECT_EQ(f.ws.params.AnalysisLib.str(), "Old.lib");  // the previous library stays
    EXPECT_TRUE(f.prompt.Saw("Error opening Library: missing.lib"));
    EXPECT_TRUE(f.prompt.Saw("Error opening Library: ../Air.lib"));
}

TEST(ParseCommandLine, DatabaseTemplateNameLosesOnlyItsLastExtension) {
    testing::ShellFixture f;
    // The process id in the name keeps concurrent test processes from sharing the directory.
    const std::filesystem::path dir = "/tmp/cvt" + std::to_string(::getpid()) + ".d";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "lab.csv") << "x";
    EXPECT_EQ(ParseCommandLine(f.ws, {"/dbase=" + (dir / "lab.csv").string()}), 1);
    // Only ".csv" is dropped, so the stored name keeps the full directory path.
    EXPECT_EQ(f.ws.params.DatabaseName.str(), (dir / "lab").string());
    EXPECT_EQ(f.ws.params.UpdateDatabase, 1);

    // A missing template is reported, but the result stays 1 and the earlier name is kept.
    EXPECT_EQ(ParseCommandLine(f.ws, {"/dbase=/nowhere/x.csv"}), 1);
    EXPECT_TRUE(f.prompt.Saw("Could not find Database template file: /nowhere/x.csv"));
    EXPECT_EQ(f.ws.params.DatabaseName.str(), (dir / "lab").string());
    std::filesystem::remove_all(dir);
}

TEST(ParseCommandLine, NamesThatBecomePathsAreChecked) {
    testing::ShellFixture f;
    (void)ParseCommandLine(f.ws, {"/app=../../etc", "/report=../x.tpl"});
    // Both names contain "../": AppName stays "Normal" and ReportTemplate stays empty, with one
    // prompt for each.
    EXPECT_EQ(f.ws.params.AppName.str(), "Normal");
    EXPECT_EQ(f.ws.params.ReportTemplate.str(), "");
    EXPECT_EQ(f.prompt.prompts().size(), 2u);
}

}  // namespace
}  // namespace corvalites
