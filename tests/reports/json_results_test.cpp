// The JSON results document: a small analysis written and read back (values,
// null for numbers that are not finite, file fingerprints, code-page text),
// a failed write, and the sample document the schema check validates.

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/file_hash.h"
#include "reports/json_results.h"
#include "support/shell_fixture.h"
#include "support/temp_dir.h"

namespace corvalites {
namespace {

using nlohmann::json;
using testing::ReadBytes;
using testing::WriteBytes;

// SHA-256 of the three bytes "abc" (FIPS 180-2 test vector).
const std::string kAbcSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// NaN and infinity feed fields that the document must write as null, since JSON has no spelling
// for them.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A workspace after an analysis of "SOIL01.DAT": two peaks (one attributed to
// Cs-137, one unidentified with an unusable rate), one reported nuclide with
// an infinite decay-corrected activity, two limits of detection.
struct JsonFixture : testing::ShellFixture {
    // Builds a workspace as an analysis would leave it, writing the detector calibration and
    // library files with the three bytes "abc" so their fingerprints must equal kAbcSha256.
    JsonFixture() {
        SampleInfo& s = ws.spectrum.info;
        s.Title.set("Soil core 7");
        s.SamID.set("S-0042");
        // The single byte 0xE4 must come out as the UTF-8 pair 0xC3 0xA4 in the location field.
        s.SamLocat.set("Feld \xE4 north");  // code-page text from a Windows machine
        s.SamType.set("SOIL");
        s.SampleNum = 42;
        // Dates are day, month, year, so {12, 3, 2014} is written as 2014-03-12; times are hour,
        // minute, giving 09:05.
        s.CollectDate = {12, 3, 2014};
        s.CollectTime = {9, 5};
        s.SampleDate = {1, 3, 2014};
        s.SampleTime = {14, 30};
        s.SampleSize = 0.25f;
        // The trailing spaces are trimmed, so the document says "kg", and the specific units
        // become "Bq/kg".
        s.SizeUnits.setUnterminated("kg  ");
        s.LiveTime = 3600.0f;
        s.TrueTime = 3621.5f;
        s.DetNum = 1;
        s.GeomNum = 3;
        ws.spectrum.fileName = "SOIL01.DAT";

        DetectorCalibration& c = ws.spectrum.calibration;
        c.energyTerms = 2.0f;
        // With these terms the expected 661.66 keV of peak 1 is 0.5 × 1323.32.
        c.energyCoeff = {0.0f, 0.5f, 0.0f};
        c.energyDate = {2, 1, 2014};
        c.energyTime = {10, 0};
        c.shapeDate = {3, 1, 2014};
        c.efficiencyDate = {4, 1, 2014};
        c.efficiencyTime = {11, 45};
        c.geometryDescription.set("1 litre Marinelli");
        ws.calibrationState.loaded = true;
        ws.params.CalibrationDir.set(".");
        ws.params.ActSigma = 2.0f;
        WriteBytes(dir / "Det_01.cal", {'a', 'b', 'c'});

        NuclideRecord cs;
        SetNuclideName(cs, "Cs-137");
        const std::vector<StagedLine> lines = {{661.66f, 0.851f, 0.002f}};
        AppendNuclide(ws.library, cs, lines);
        ws.library.name = "Soil.lib";
        WriteBytes(ws.librariesDir() / "Soil.lib", {'a', 'b', 'c'});

        // Peaks are numbered from 1, and the document keeps that as its number field.
        ws.peaks.count = 2;
        PeakRecord& a = ws.peaks[1];
        a.centroid = 1323.32f;  // 661.66 keV
        a.fwhm = 1.5f;
        a.netArea = 12345.0f;
        a.netAreaUncert = 1.1f;
        a.gammasPerSecond = 85.1f;
        a.gammasPerSecondUncert = 2.5f;
        a.fitted = 1;
        a.unidentified = false;
        PeakRecord& b = ws.peaks[2];
        b.centroid = 2000.0f;
        b.netArea = 50.0f;
        b.netAreaUncert = 20.0f;
        // A NaN rate must be written as null while the peak itself stays in the list.
        b.gammasPerSecond = std::nanf("");
        b.gammasPerSecondUncert = 20.0f;
        b.fitted = 1;
        b.significantUnidentified = true;
        b.widthAtLimit = true;

        QuantitativeResults& q = ws.quant;
        q.ran = true;
        q.energyLow = 50.0f;
        q.energyHigh = 2000.0f;
        q.decayIntervalMinutes = 15975.0;
        q.activityUnits = "Bq  ";
        q.sizeUnits = "kg  ";
        q.significantUnidentified = true;
        // Indexed by peak number: peak 1 points at library entry 0 (Cs-137) and peak 2 at none
        // (-1), so only peak 1 is identified and named.
        q.peakAttribution = {-1, 0, -1};
        ReportedNuclide r;
        r.identified = 1;
        r.libraryIndex = 0;
        // The name carries the flag after a space; the document shows "Cs-137" and the flag "?" as
        // separate fields.
        r.name = "Cs-137 ?";
        r.flag = '?';
        r.confidence = 0.95f;
        r.activity = 100.0;
        r.specificActivity = 400.0;
        r.uncertaintyPercent = 4.0;
        // An infinite activity and a NaN uncertainty make the value, uncertainty and
        // uncertaintyPercent of decayCorrectedActivity all null.
        r.decayCorrected = kInf;
        r.decayCorrectedUncert = kNaN;
        r.halfLifeMinutes = 15865626.0;
        q.reported.push_back(r);
        NuclideLimit computed;
        // The padded name is expected trimmed to "Co-60".
        computed.name = "Co-60   ";
        computed.lineCount = 2;
        computed.computed = true;
        computed.specificLimit = 1.5;
        computed.decayCorrectedLimit = 1.6;
        // Left uncomputed with a note, this limit must have computed false and a null
        // specificLimit.
        NuclideLimit skipped;
        skipped.name = "I-131";
        skipped.note = "Too Old";
        q.limits = {computed, skipped};
    }

    // Writes the document to results.json in the fixture directory, expects success (1), and
    // parses it; json::parse throws on malformed text, which fails the test.
    json Written() {
        const auto path = dir / "results.json";
        EXPECT_EQ(WriteJsonResults(ws, path), 1);
        const auto bytes = ReadBytes(path);
        return json::parse(bytes.begin(), bytes.end());
    }
};

// Walks each section of the written document against the fixture values, including nulls for
// absent dates and unusable numbers.
TEST(JsonResults, AnalysisWrittenAndReadBack) {
    JsonFixture f;
    const json doc = f.Written();

    EXPECT_EQ(doc["schemaVersion"], 1);
    EXPECT_EQ(doc["program"]["name"], "Corvalites");
    EXPECT_EQ(doc["program"]["version"], CORVALITES_EXPECTED_VERSION);
    EXPECT_EQ(doc["spectrum"]["file"], "SOIL01.DAT");

    const json& s = doc["sample"];
    EXPECT_EQ(s["title"], "Soil core 7");
    // No description was set, so it comes out null rather than as a string.
    EXPECT_TRUE(s["description"].is_null());
    EXPECT_EQ(s["sampleId"], "S-0042");
    EXPECT_EQ(s["location"], "Feld \xC3\xA4 north");
    EXPECT_EQ(s["type"], "SOIL");
    EXPECT_EQ(s["collection"], json({{"date", "2014-03-12"}, {"time", "09:05"}}));
    EXPECT_EQ(s["sampling"], json({{"date", "2014-03-01"}, {"time", "14:30"}}));
    EXPECT_TRUE(s["irradiation"]["date"].is_null());
    EXPECT_TRUE(s["irradiation"]["time"].is_null());
    EXPECT_EQ(s["sampleSize"], 0.25);
    EXPECT_EQ(s["sizeUnits"], "kg");
    EXPECT_EQ(s["liveTimeSeconds"], 3600.0);
    EXPECT_EQ(s["realTimeSeconds"], 3621.5);

    const json& c = doc["calibration"];
    EXPECT_EQ(c["detectorFile"], "Det_01.cal");
    EXPECT_EQ(c["detectorFileSha256"], kAbcSha256);
    EXPECT_EQ(c["energy"]["date"], "2014-01-02");
    EXPECT_EQ(c["energy"]["calibrated"], true);
    EXPECT_EQ(c["shape"]["date"], "2014-01-03");
    EXPECT_EQ(c["efficiency"]["time"], "11:45");
    EXPECT_EQ(c["efficiency"]["geometryDescription"], "1 litre Marinelli");
    // This is the shape every correction has when it was not asked for; the pulser one adds two
    // null fields.
    const json none = {{"requested", false}, {"applied", false}, {"notAppliedReason", nullptr}};
    EXPECT_EQ(c["densityCorrection"], none);
    EXPECT_EQ(c["geometryCorrection"], none);
    json pulserNone = none;
    pulserNone["countRateFactor"] = nullptr;
    pulserNone["gainShiftChannels"] = nullptr;
    EXPECT_EQ(c["pulserCorrection"], pulserNone);
    EXPECT_EQ(doc["library"], json({{"name", "Soil.lib"}, {"sha256", kAbcSha256}}));

    const json& a = doc["analysis"];
    EXPECT_EQ(a["performed"], true);
    EXPECT_EQ(a["energyLowKeV"], 50.0);
    EXPECT_EQ(a["activityUncertaintySigma"], 2.0);
    EXPECT_EQ(a["significantUnidentifiedPeaks"], true);

    ASSERT_EQ(doc["peaks"].size(), 2u);
    const json& p1 = doc["peaks"][0];
    EXPECT_EQ(p1["number"], 1);
    // Floats go out in their shortest form, not widened to 17 digits.
    EXPECT_EQ(p1["energyKeV"], 661.66);
    EXPECT_EQ(p1["centroid"], 1323.32);
    EXPECT_EQ(p1["netAreaUncertaintyPercent"], 1.1);
    EXPECT_EQ(p1["gammasPerSecond"], 85.1);
    EXPECT_EQ(p1["identified"], true);
    EXPECT_EQ(p1["nuclide"], "Cs-137");
    const json& p2 = doc["peaks"][1];
    EXPECT_TRUE(p2["gammasPerSecond"].is_null());
    EXPECT_EQ(p2["identified"], false);
    EXPECT_EQ(p2["significantUnidentified"], true);
    EXPECT_EQ(p2["widthAtLimit"], true);
    // Only peak 2 set widthAtLimit, so peak 1 must report false.
    EXPECT_EQ(p1["widthAtLimit"], false);
    EXPECT_TRUE(p2["nuclide"].is_null());

    ASSERT_EQ(doc["nuclides"].size(), 1u);
    const json& n = doc["nuclides"][0];
    EXPECT_EQ(n["name"], "Cs-137");
    EXPECT_EQ(n["flag"], "?");
    // 0.95 is held as a float, so exact equality holds only if it is written in its shortest form.
    EXPECT_EQ(n["confidence"], 0.95);
    EXPECT_EQ(n["activity"],
              json({{"value", 100.0}, {"uncertaintyPercent", 4.0}, {"units", "Bq"}}));
    EXPECT_EQ(n["specificActivity"]["value"], 400.0);
    EXPECT_EQ(n["specificActivity"]["units"], "Bq/kg");
    EXPECT_TRUE(n["decayCorrectedActivity"]["value"].is_null());
    EXPECT_TRUE(n["decayCorrectedActivity"]["uncertainty"].is_null());
    EXPECT_TRUE(n["decayCorrectedActivity"]["uncertaintyPercent"].is_null());

    ASSERT_EQ(doc["limitsOfDetection"].size(), 2u);
    EXPECT_EQ(doc["limitsOfDetection"][0]["name"], "Co-60");
    EXPECT_EQ(doc["limitsOfDetection"][0]["specificLimit"], 1.5);
    EXPECT_EQ(doc["limitsOfDetection"][0]["units"], "Bq/kg");
    EXPECT_EQ(doc["limitsOfDetection"][1]["computed"], false);
    EXPECT_EQ(doc["limitsOfDetection"][1]["note"], "Too Old");
    EXPECT_TRUE(doc["limitsOfDetection"][1]["specificLimit"].is_null());

    // No non-finite number slipped through in any spelling.
    const std::string text = JsonResultsText(f.ws);
    for (const char* word : {"nan", "NaN", "inf", "Infinity"})
        EXPECT_EQ(text.find(word), std::string::npos) << word;
}

// A peak explained by a cascade summing nuclide: the analysis merged it into
// the library, which is the file's again when the results are written, so
// its name comes from the reported list (its 0xE4 mark as UTF-8).
TEST(JsonResults, PeaksOfCascadeSummingNuclidesKeepTheirName) {
    JsonFixture f;
    ReportedNuclide sum;
    sum.identified = 2;
    sum.libraryIndex = 7;  // past the end of the restored library
    // The trailing spaces are dropped, and 0xE4 becomes 0xC3 0xA4.
    sum.name = "Co-60\xE4  ";
    sum.cascadeSumming = true;
    f.ws.quant.reported.push_back(sum);
    // Peak 2 now points at index 7, which the restored library lacks, so its name must come from
    // the reported nuclide with libraryIndex 7.
    f.ws.quant.peakAttribution[2] = 7;
    const json doc = f.Written();
    EXPECT_EQ(doc["peaks"][1]["nuclide"], "Co-60\xC3\xA4");
    EXPECT_EQ(doc["nuclides"][1]["name"], "Co-60\xC3\xA4");
}

// The corrections say applied only when the efficiencies used them.
TEST(JsonResults, CorrectionsTellWhetherTheyWereApplied) {
    JsonFixture f;
    f.ws.params.DensityCorr = 1;
    // A non-empty reason marks the requested density correction as not applied and is echoed as
    // notAppliedReason.
    f.ws.calibrationState.densityMissing = "Check the Sample Weight entered";
    f.ws.params.GeomCorr = 1;
    // Two geometry correction entries make the requested correction count as applied.
    f.ws.geometryCorrection.count = 2;
    const json c = f.Written()["calibration"];
    EXPECT_EQ(c["densityCorrection"], json({{"requested", true},
                                            {"applied", false},
                                            {"notAppliedReason", "Check the Sample Weight entered"}}));
    EXPECT_EQ(c["geometryCorrection"],
              json({{"requested", true}, {"applied", true}, {"notAppliedReason", nullptr}}));

    // The pulser correction asked for: each missing piece has its reason.
    f.ws.params.PulserCorr = 1;
    PulserState& pulser = f.ws.calibrationState.pulser;
    // Writes a fresh document on each call, so each change to pulser shows in the reason.
    const auto reason = [&] {
        return f.Written()["calibration"]["pulserCorrection"]["notAppliedReason"];
    };
    // Each step supplies the piece the last reason named, exposing the next check in order: a
    // loaded calibration, then rate correction, then a pulser peak.
    EXPECT_EQ(reason(), "no pulser calibration is loaded for the detector");
    pulser.loaded = true;
    EXPECT_EQ(reason(), "the pulser calibration does not correct the count rate");
    pulser.record.rateCorrection = 1;
    EXPECT_EQ(reason(), "no pulser peak was found");
    const json p = f.Written()["calibration"]["pulserCorrection"];
    EXPECT_EQ(p["applied"], false);
    // Without a pulser peak no factor exists, so countRateFactor stays null.
    EXPECT_EQ(p["countRateFactor"], nullptr);
}

TEST(JsonResults, MissingFilesAndNoAnalysisGiveNulls) {
    JsonFixture f;
    std::filesystem::remove(f.dir / "Det_01.cal");
    f.ws.library.name.clear();
    // The results are reset: no analysis ran, so the analysis values are null, the nuclide and
    // limit lists are empty, and the peaks lose their attribution.
    f.ws.quant = QuantitativeResults{};
    // Month 13 is not a date; the test expects both the date and the time of collection to be
    // null.
    f.ws.spectrum.info.CollectDate = {31, 13, 2014};  // a damaged date
    const json doc = f.Written();
    // The file name is still written though the file is gone; only its digest becomes null.
    EXPECT_EQ(doc["calibration"]["detectorFile"], "Det_01.cal");
    EXPECT_TRUE(doc["calibration"]["detectorFileSha256"].is_null());
    EXPECT_TRUE(doc["library"]["name"].is_null());
    EXPECT_TRUE(doc["library"]["sha256"].is_null());
    EXPECT_TRUE(doc["sample"]["collection"]["date"].is_null());
    EXPECT_TRUE(doc["sample"]["collection"]["time"].is_null());
    EXPECT_EQ(doc["analysis"]["performed"], false);
    EXPECT_TRUE(doc["analysis"]["energyLowKeV"].is_null());
    EXPECT_EQ(doc["peaks"][0]["identified"], false);
    EXPECT_TRUE(doc["nuclides"].empty());
    EXPECT_TRUE(doc["limitsOfDetection"].empty());
}

TEST(JsonResults, FailedWriteIsToldAndLeavesNothing) {
    JsonFixture f;
    // The directory does not exist, so the write must fail with one prompt naming the file and
    // leave no file behind.
    const auto target = f.dir / "no-such-dir" / "results.json";
    EXPECT_EQ(WriteJsonResults(f.ws, target), 0);
    ASSERT_EQ(f.prompt.prompts().size(), 1u);
    EXPECT_NE(f.prompt.prompts()[0].text.find("results.json"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(target));

    // An existing document is replaced whole.
    const auto path = f.dir / "results.json";
    // 100000 bytes are more than the new document, so leftover x bytes would remain if the old
    // file were not replaced whole, and json::accept would reject the result.
    WriteBytes(path, std::vector<std::uint8_t>(100000, 'x'));
    ASSERT_EQ(WriteJsonResults(f.ws, path), 1);
    const auto bytes = ReadBytes(path);
    EXPECT_TRUE(json::accept(bytes.begin(), bytes.end()));
}

TEST(FileHash, KnownDigestsAndMissingFile) {
    testing::TempDir dir;
    WriteBytes(dir / "abc", {'a', 'b', 'c'});
    WriteBytes(dir / "empty", {});
    // Larger than one read block, so the digest is carried across blocks.
    WriteBytes(dir / "million", std::vector<std::uint8_t>(1000000, 'a'));
    EXPECT_EQ(Sha256OfFile(dir / "abc"), kAbcSha256);
    // "ABC" does not exist as spelled; the test expects the lookup to find "abc" anyway.
    EXPECT_EQ(Sha256OfFile(dir / "ABC"), kAbcSha256);  // found regardless of case
    EXPECT_EQ(Sha256OfFile(dir / "empty"),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256OfFile(dir / "million"),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // A missing file and a directory both give no digest rather than a value.
    EXPECT_FALSE(Sha256OfFile(dir / "missing").has_value());
    EXPECT_FALSE(Sha256OfFile(dir.path()).has_value());
}

// Writes the fixture's document where the schema check asks for it
// (CORVALITES_JSON_SAMPLE), else into a temporary directory.
TEST(JsonResultsSample, WritesTheDocumentForTheSchemaCheck) {
    JsonFixture f;
    const char* wanted = std::getenv("CORVALITES_JSON_SAMPLE");
    // The environment variable picks where the document goes; without it the fixture's temporary
    // directory is used, so the test also runs on its own.
    const std::filesystem::path path = wanted ? wanted : (f.dir / "sample.json");
    ASSERT_EQ(WriteJsonResults(f.ws, path), 1);
    const auto bytes = ReadBytes(path);
    // json::accept checks the syntax only, leaving the schema check to whatever reads the file.
    EXPECT_TRUE(json::accept(bytes.begin(), bytes.end()));
}

}  // namespace
}  // namespace corvalites
