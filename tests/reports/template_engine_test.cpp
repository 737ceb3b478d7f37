// Keyword replacement in template lines: field widths, case, drop-line and
// rest-of-line keys, section codes, RTF templates and lines that would have
// overrun a fixed buffer.

#include <gtest/gtest.h>

#include "reports/template_engine.h"
#include "reports/template_fixture.h"
#include "reports/text_export.h"

namespace corvalites {
namespace {

struct TemplateEngineTest : ::testing::Test, testing::TemplateFixture {
    // The template expanded as the main report's line processing does it,
    // with the section codes met on the way.
    std::string Process(const std::string& text, std::vector<int>* codes = nullptr) {
        TemplateFile templ = TemplateFromText(text);
        std::string out;
        for (;;) {
            const int code = ProcessTemplateLines(ws, templ, out);
            if (code == 0) break;
            if (codes) codes->push_back(code);
        }
        return out;
    }
};

TEST_F(TemplateEngineTest, ReplacesKeywordsInTheirFields) {
    struct Case {
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        // The 8-digit sample number overwrites the keyword and 3 characters.
        {"No. ?samnXXX end", "No.     1234 end"},
        {"[?DETN][?GEON]", "[    1][    3]"},
        {"Live ?LTIM   s", "Live 3000.00 s"},
        {"Dead ?DTIM %", "Dead   3.23%"},
        {"Sampled ?DSAM       ?TSAM.", "Sampled 10-Mar-2014  8:00."},
        {"Decay ?DCYD  d ?DCYM min", "Decay      2 d   150 min"},
        {"Size ?SAMS         |", "Size    0.2500   kg|"},  // "%9.4f %4s"
        {"Units ?AUNI/?UNIT|", "Units   Bq /  kg |"},
        {"Shape ?DSHP", "Shape  1-Feb-2014"},  // no shape calibration: the energy one's
        {"Unknown ?ZZZZ key", "Unknown ZZZZ  key"},
        {"Reserved ?GPSD|", "Reserved      |"},
        {"Short ?SA", "Short ?SA"},       // too short to be a keyword
        {"Ends ?DETN", "Ends     1"},     // field reaching the line end
        {"Ends ?samn", "Ends     1234"},  // field running past the line end
        {"Is this ok? yes", "Is this ok yes "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Process(c.line), std::string(c.expected) + "\r\n") << c.line;
    EXPECT_EQ(Process("Geometry ?GEOD" + std::string(35, ' ') + "|"),
              "Geometry 500 ml Marinelli" + std::string(24, ' ') + "|\r\n");
}

TEST_F(TemplateEngineTest, WiderValuesAreWrittenWholeAndTheLineGrows) {
    ws.spectrum.info.SampleNum = 123456789;
    EXPECT_EQ(Process("[?SAMN   ]"), "[123456789]\r\n");
    // The field is overwritten whatever it holds: leave room after a keyword.
    EXPECT_EQ(Process("[?SAMN]"), "[123456789\r\n");
    ws.spectrum.info.TrueTime = 0.0f;
    EXPECT_EQ(Process("[?DTIM ]"), "[?     ]\r\n");
}

TEST_F(TemplateEngineTest, ConditionalKeysDropOrKeepTheirLine) {
    // Spectrum's own calibration: SPCC keeps the rest; no geometry correction
    // file: GEOF drops its line; no background: BTTL drops its line.
    EXPECT_EQ(Process("A\r\n?SPCC own calibration\r\nGeometry file ?GEOF\r\n?BTTL\r\nB\r\n"),
              "A\r\n own calibration\r\nB\r\n");
    ws.spectrum.info.DetectorFile = 2;
    ws.params.GeomCorr = 1;
    ws.params.GeomCorrFile.set("geo.txt");
    ws.geometryCorrection.count = 2;
    EXPECT_EQ(Process("?SPCC own calibration\r\nfile ?GEOF       |\r\nDet ?DETF"),
              "file geo.txt     |\r\nDet     2\r\n");
    // The options keys drop their line and set the options.
    EXPECT_EQ(Process("?CORR\r\n?aerr\r\n?%ERR\r\nkept"), "kept\r\n");
    EXPECT_TRUE(ws.reportOptions.decayCorrected);
    EXPECT_TRUE(ws.reportOptions.absoluteUncert);
    EXPECT_TRUE(ws.reportOptions.percentUncert);
}

// The correction lines claim a correction only when the efficiencies used
// it; a correction asked for and not in force is named with its reason.
TEST_F(TemplateEngineTest, CorrectionLinesFollowWhatWasApplied) {
    const std::string templ =
        "?DENS density applied\r\nNo density: ?NODC\r\n"
        "?GEOM geometry applied\r\nNo geometry: ?NOGC\r\nend";
    EXPECT_EQ(Process(templ), "end\r\n");

    // Asked for, the geometry flagged but no correction in force.
    ws.params.DensityCorr = 1;
    ws.spectrum.calibration.densityCalibrate = 1;
    ws.calibrationState.densityMissing =
        "There are not yet two Weights Calibrated on Detector 1 for Geometry 3";
    ws.params.GeomCorr = 1;
    EXPECT_EQ(Process(templ),
              "No density: There are not yet two Weights Calibrated on Detector 1 for Geometry "
              "3\r\nNo geometry: No Counting geometry correction factors are loaded\r\nend\r\n");

    ws.calibrationState.densityInForce = true;
    ws.calibrationState.densityRecords.assign(2, ws.spectrum.calibration);
    ws.calibrationState.densityRecords[0].geometryNumber = 3;  // the spectrum's geometry
    ws.geometryCorrection.count = 1;
    EXPECT_EQ(Process(templ), " density applied\r\n geometry applied\r\nend\r\n");
}

TEST_F(TemplateEngineTest, PulserKeysSayOnlyWhatWasApplied) {
    const std::string templ =
        "?NOPK no pulser peak\r\nRate ?PCOR %\r\nUp ?PCHU\r\nDown ?PCHD\r\nRef ?PFWH keV\r\n"
        "Now ?PCFW keV\r\nCal ?DATP       ?TIMP\r\n";
    EXPECT_EQ(Process(templ), "");  // option off
    ws.params.PulserCorr = 1;
    // Asked for, but no pulser calibration could be read.
    EXPECT_EQ(Process(templ), " no pulser peak\r\n");

    PulserState& pulser = ws.calibrationState.pulser;
    pulser.record.centre = 1000.0f;
    pulser.record.energy = 1000.0f;
    pulser.record.width = 2.0f;  // FWHM 4.71 keV at 1 keV per channel
    pulser.record.countRate = 250.0f;
    pulser.record.date = {14, 3, 2015};
    pulser.record.time = {9, 41};
    pulser.record.gainShift = 1;
    pulser.record.rateCorrection = 1;
    pulser.loaded = true;
    // The pulser peak missing from the spectrum: no correction is claimed.
    EXPECT_EQ(Process(templ), " no pulser peak\r\nRef  4.71 keV\r\nCal 14-Mar-2015  9:41\r\n");

    AddPeak(1002.0f, 5.0f, 3.0f).fwhm = 4.5f;
    ws.peaks.pulserPeak = ws.peaks.count;
    pulser.measured = {1002.0f, 1.9f, 200.0f, 1.0f, true};
    EXPECT_EQ(Process(templ),
              "Rate 25.00 %\r\nUp   2.0\r\nRef  4.71 keV\r\nNow  4.50 keV\r\n"
              "Cal 14-Mar-2015  9:41\r\n");
    // Gain only: the count-rate line goes.
    pulser.record.rateCorrection = 0;
    EXPECT_EQ(Process("Rate ?PCOR %\r\nUp ?PCHU\r\n"), "Up   2.0\r\n");
}

TEST_F(TemplateEngineTest, SectionsStopTheLinesAndLodrSkipsTheRest) {
    std::vector<int> codes;
    EXPECT_EQ(Process("a\r\n?ACTS\r\nb\r\n?LODS\r\n?RESU\r\n?CUST\r\nc", &codes),
              "a\r\nb\r\nc\r\n");
    EXPECT_EQ(codes, (std::vector<int>{1, 2, 3, 4}));
    ws.params.CalcLOD = 0;
    EXPECT_EQ(Process("a\r\n?LODR limits\r\nb\r\n"), "a\r\n");
    ws.params.CalcLOD = 1;
    EXPECT_EQ(Process("a\r\n?LODR limits\r\nb\r\n"), "a\r\n      limits\r\nb\r\n");
}

TEST_F(TemplateEngineTest, UnidentifiedPeakMarker) {
    AddPeak(100.0f, 2.0f, 40.0f).unidentified = true;  // too uncertain
    AddPeak(200.0f, 2.0f, 10.0f).unidentified = false;
    EXPECT_EQ(Process("?UNPK unidentified peaks"), "");
    AddPeak(300.0f, 2.0f, 30.0f).unidentified = true;
    EXPECT_EQ(Process("?UNPK unidentified peaks"), "      unidentified peaks\r\n");
}

TEST_F(TemplateEngineTest, ParameterKeys) {
    ws.params.SearchStart = 30.0f;
    ws.params.EnergyTol = 1.25f;
    ws.params.ActFactor = 1.0f / 37.0f;
    ws.params.ContNonLinear = 1;
    ws.params.IncludeCalUncert = 0;
    ws.params.LODCheckThreshold = 0;
    EXPECT_EQ(Process("?STAR|?ETOL|?ACFA    |?CONT\r\n?ICUN no cal\r\n?LODC\r\n?PLIB\r\n"),
              "   30| 1.25| 2.70e-02|Continuum fixed at Non-linear\r\n no cal\r\n");
    // Directories are clipped so as not to pass column 78.
    ws.currentSpectraDir = "/" + std::string(100, 'd');
    const std::string line = Process(std::string(70, ' ') + "?DATD");
    EXPECT_EQ(line, std::string(70, ' ') + "/" + std::string(7, 'd') + "\r\n");
}

TEST_F(TemplateEngineTest, PeakCheck) {
    EXPECT_EQ(Process("?CHEC 661.7"), "*** Warning, no Peak was found near  661.7 keV ***\r\n");
    AddPeak(661.5f, 5.0f, 2.0f);
    EXPECT_EQ(Process("before\r\n?chec 661.7\r\nafter"), "before\r\nafter\r\n");
    ws.peaks[1].fwhm = 3.5f;  // 49 % wider than calibrated
    EXPECT_EQ(Process("?CHEC 661.7"), "*** Warning, the Peak at  661.5 keV was too wide\r\n");
    ws.peaks[1].fwhm = 2.355f;
    AddPeak(662.6f, 1.0f, 5.0f);  // within 1.5 tol (tol = 0.83 keV)
    EXPECT_EQ(Process("?CHEC 661.7"),
              "*** Warning, more than one Peak was found near  661.7 keV ***\r\n");
}

TEST_F(TemplateEngineTest, LongLinesAndBadInputNeverOverrun) {
    // A line far beyond the 1020 characters of the original buffer keeps all
    // its text and its keyword is replaced.
    const std::string longLine = std::string(1500, 'x') + "?DETN" + std::string(600, 'y');
    EXPECT_EQ(Process(longLine), std::string(1500, 'x') + "    1" + std::string(600, 'y') + "\r\n");
    EXPECT_EQ(Process("?"), "?\r\n");
    EXPECT_EQ(Process("????"), "????\r\n");
    EXPECT_EQ(Process("?????"), "???? \r\n");
    EXPECT_EQ(Process(std::string("a\0?TITL", 7)),
              std::string("a\0Soil core 7", 13) + std::string(48 - 11, ' ') + "\r\n");
    EXPECT_EQ(Process("only\nLF\rand CR"), "only\r\nLF\r\nand CR\r\n");
}

TEST_F(TemplateEngineTest, RtfTemplates) {
    const TemplateFile rtf = TemplateFromText("{\\rtf1\\ansi\r\n}");
    EXPECT_TRUE(rtf.rtf);
    EXPECT_EQ(rtf.SectionLineEnd(), "\\par\r\n");
    EXPECT_FALSE(TemplateFromText("{\\rt").rtf);
    EXPECT_EQ(StripRtfControlWords("\\pard\\f1 %-9s \\tab %5.2f\\b0 end"),
              "\\pard\\f1 %-9s %5.2fend");
    EXPECT_EQ(StripRtfControlWords("\\pard \\b %s\\b0 x"), "\\pard %sx");
    EXPECT_EQ(WithoutFirstWord("\\pard ISO  ENE"), "ISO  ENE");
}

TEST_F(TemplateEngineTest, TextSpectrumHeaderExpandsKeywords) {
    ws.params.TextHeaderLines = 3;
    WriteFile("spctxt.tpl", "Sample ?SAMN\r\n?GEOF dropped\r\nFile ?SPCF\r\n");
    EXPECT_EQ(TextHeaderLines(ws),
              "Sample     1234\r\nFile SOIL0001.dat" + std::string(32 - 12, ' ') + "\r\n\r\n");
}

}  // namespace
}  // namespace corvalites
