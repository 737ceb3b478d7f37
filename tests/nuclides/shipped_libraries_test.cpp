// The libraries shipped in examples/LIBRARIES: made by the project's tool
// from its source listing, loadable, and true to the evaluated decay data.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "analysis/parameters/shipped_defaults.h"
#include "libraries/library_sources.h"
#include "libraries/listing_completion.h"
#include "libraries/photon_tables.h"
#include "library_fixture.h"
#include "nuclides/library_load.h"
#include "platform/file_io.h"
#include "support/test_data.h"
#include "workspace/library_reader.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;
// The source tree's root, given to the build as a path.
const fs::path kSource = CORVALITES_SOURCE_DIR;
const fs::path kShipped = kSource / "examples" / "LIBRARIES";

// Reads and parses the project's nuclide source listing. gtest's ASSERT macros cannot be used in a
// function that returns a value, so failures are recorded with EXPECT and an empty listing is
// returned.
tools::SourceListing Listing() {
    const auto text = ReadWholeFile(kSource / "tools" / "libraries" / "nuclide_sources.csv");
    EXPECT_TRUE(text.has_value());
    std::string error;
    auto listing = tools::ParseSourceListing(
        text ? std::string(text->begin(), text->end()) : std::string(), &error);
    EXPECT_TRUE(listing.has_value()) << error;
    return listing.value_or(tools::SourceListing{});
}

// A workspace whose program directory is the example working directory.
struct ShippedFixture : testing::ShellFixture {
    ShippedFixture() { ws.programDir = kSource / "examples"; }
};

// The tool regenerates every shipped file in memory, and each must match the committed copy byte
// for byte.
TEST(ShippedLibraries, ToolReproducesTheCommittedFiles) {
    for (const tools::ShippedFile& file : tools::ShippedLibraryFiles(Listing())) {
        SCOPED_TRACE(file.name);
        ASSERT_TRUE(FileExists(kShipped / file.name));
        EXPECT_EQ(testing::ReadBytes(kShipped / file.name), file.bytes);
    }
}

TEST(ShippedLibraries, AnalysisLibraryHoldsTheExpectedNuclides) {
    ShippedFixture f;
    // 1 means loaded, and no prompts means no warnings while loading.
    ASSERT_EQ(LoadAnalysisLibrary(f.ws, tools::kAnalysisLibraryName), 1);
    EXPECT_TRUE(f.prompt.prompts().empty());
    const NuclideLibrary& lib = f.ws.library;
    EXPECT_GE(lib.nuclideCount(), 55);
    EXPECT_LE(lib.nuclideCount(), 65);
    for (const char* name :
         {"K-40",   "Pb-210", "Ra-226",  "Th-232", "U-235",  "Th-234", "Pa-234m", "Cs-134",
          "Cs-137", "I-131",  "Ru-103",  "Ru-106", "Ce-141", "Ce-144", "Zr-95",   "Nb-95",
          "Ba-140", "La-140", "Sb-125",  "Co-60",  "Co-58",  "Mn-54",  "Zn-65",   "Fe-59",
          "Cr-51",  "Na-22",  "Ag-110m", "Be-7",   "Am-241", "Cd-109", "Co-57",   "Ce-139",
          "Sn-113", "Sr-85",  "Y-88",    "Hg-203", "Ba-133", "Eu-152"}) {
        SCOPED_TRACE(name);
        const int i = FindNuclide(lib, name);
        ASSERT_GE(i, 0);
        const NuclideRecord& rec = lib.records[static_cast<std::size_t>(i)];
        EXPECT_GT(rec.halfLife, 0.0f);
        // find returns npos for any unit letter other than M, H, D or Y.
        EXPECT_NE(std::string("MHDY").find(rec.halfLifeUnit), std::string::npos);
        // Only the low three category bits may be set.
        EXPECT_EQ(rec.categories & ~7u, 0u);
        // The principal energy is one of its lines.
        bool principal = false;
        // Exact float comparison: the principal energy must be bit-identical to a stored line
        // energy.
        for (const GammaLine& l : LinesOf(lib, i)) principal |= l.energy == rec.principalEnergy;
        EXPECT_TRUE(principal);
    }
    // Nuclides measured through a daughter carry their parent.
    const NuclideRecord& th234 = lib.records[static_cast<std::size_t>(FindNuclide(lib, "Th-234"))];
    EXPECT_EQ(th234.hasParent, 1);
    EXPECT_EQ(th234.parentName.str(), "U-238");
    // Parent half-life in minutes: 4.468e9 years × 525960 minutes per year (365.25 × 1440), within
    // 0.1 %.
    EXPECT_NEAR(th234.parentHalfLife, 4.468e9 * 525960.0, 0.001 * 4.468e9 * 525960.0);
    // A significant line on the annihilation peak would match in every
    // spectrum (Rh-106 511.9 keV made Ru-106 appear everywhere).
    for (int i = 0; i < lib.nuclideCount(); ++i) {
        float strongest = 0.0f;
        // Taking the nuclide's strongest emission makes the 25 % threshold relative to that
        // nuclide.
        for (const GammaLine& l : LinesOf(lib, i)) strongest = std::max(strongest, l.emission);
        for (const GammaLine& l : LinesOf(lib, i))
            EXPECT_FALSE(l.energy > 509.0f && l.energy < 513.0f && l.emission > 0.25f * strongest)
                << lib.records[static_cast<std::size_t>(i)].name.str() << " " << l.energy;
    }
    // Progeny shipped inside a composed nuclide are not entries of their own:
    // the same lines twice would make the interference sets singular.
    for (const char* name : {"Pb-214", "Bi-214", "Ac-228", "Pb-212", "Tl-208"})
        EXPECT_LT(FindNuclide(lib, name), 0) << name;
}

// The peak-search and detection-limit libraries must stay small and copy the analysis library's
// records exactly. The detection-limit library keeps only the principal line.
TEST(ShippedLibraries, ShortLibrariesHoldAnalysisNuclides) {
    ShippedFixture f;
    ASSERT_EQ(LoadAnalysisLibrary(f.ws, tools::kAnalysisLibraryName), 1);
    const NuclideLibrary analysis = f.ws.library;
    for (const char* name : {tools::kPeakSearchLibraryName, tools::kDetectionLimitLibraryName}) {
        SCOPED_TRACE(name);
        // The parameters dialogue warns about such libraries above 10000 bytes.
        EXPECT_LT(fs::file_size(kShipped / name), 10000u);
        LibraryReader reader;
        int count = 0;
        // Open and Next return 0 while a record is available; count tallies the records read.
        for (int end = reader.Open(f.ws, name); end == 0; end = reader.Next(), ++count) {
            const int i = FindNuclide(analysis, reader.record().name.str());
            ASSERT_GE(i, 0) << reader.record().name.str();
            // Whole records are compared, so every header field must equal the analysis library's
            // entry of the same name.
            EXPECT_EQ(reader.record(), analysis.records[static_cast<std::size_t>(i)]);
            ASSERT_FALSE(reader.lines().empty());
            if (std::string(name) == tools::kDetectionLimitLibraryName) {
                ASSERT_EQ(reader.lines().size(), 1u);
                EXPECT_EQ(reader.lines()[0].energy, reader.record().principalEnergy);
            }
        }
        EXPECT_GE(count, 10);
        // failed() tells a read error apart from the normal end of the file.
        EXPECT_FALSE(reader.failed());
    }
}

TEST(ShippedLibraries, ShippedDefaultsNameTheShippedLibraries) {
    const AnalysisParameters p = ShippedDefaults();
    EXPECT_EQ(p.AnalysisLib.str(), tools::kAnalysisLibraryName);
    EXPECT_EQ(p.PeakSearchLib.str(), tools::kPeakSearchLibraryName);
    EXPECT_EQ(p.LODLib.str(), tools::kDetectionLimitLibraryName);
}

// Every sum peak line reads as "Es y E1 E2" under a name with the derived
// mark whose main nuclide is in the analysis library.
TEST(ShippedLibraries, SumPeaksLibraryIsWellFormed) {
    // Lines carrying the mark byte open a group of sum lines, and every other line must be four
    // numbers.
    const auto bytes = testing::ReadBytes(kShipped / tools::kSumPeaksFileName);
    const std::string text(bytes.begin(), bytes.end());
    ShippedFixture f;
    ASSERT_EQ(LoadAnalysisLibrary(f.ws, tools::kAnalysisLibraryName), 1);
    std::set<std::string> mains;
    int sums = 0;
    bool sawCobalt = false;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        // A last line without CR LF stops the test rather than being skipped.
        ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
        const std::string line = text.substr(start, end - start);
        start = end + 2;
        const auto mark = line.find('\xE4');
        if (mark != std::string::npos) {
            const std::string name = line.substr(0, line.find(' '));
            EXPECT_LE(name.size(), 7u);
            // The mark is the name's last character, so the name without it must be a nuclide of
            // the analysis library.
            EXPECT_EQ(mark, name.size() - 1);
            EXPECT_GE(FindNuclide(f.ws.library, name.substr(0, mark)), 0) << name;
            mains.insert(name);
            continue;
        }
        ASSERT_FALSE(mains.empty()) << "a sum line before any name";
        double es = 0, y = 0, e1 = 0, e2 = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf %lf", &es, &y, &e1, &e2), 4) << line;
        // The sum energy must be the two contributing energies added, within 0.1 keV.
        EXPECT_NEAR(es, e1 + e2, 0.1) << line;
        EXPECT_GT(y, 0.0);
        EXPECT_LE(y, 100.0);
        // Co-60: 1173.228 + 1332.492 = 2505.72 keV, listed with yield 99.85.
        sawCobalt |= std::abs(es - 2505.72) < 0.01 && std::abs(y - 99.85) < 0.001;
        ++sums;
    }
    EXPECT_TRUE(sawCobalt);
    EXPECT_GE(sums, 5);
}

// ---- values against the evaluated tables ----

std::vector<std::string> CsvFields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (const char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back().push_back(c);
    }
    return fields;
}

// One table row: numeric columns 1, 2, 3, 5 and 6, with type and reference from columns 7 and 9.
struct TableRow {
    double halfLife = 0, halfLifeUnc = 0, energy = 0, percent = 0, percentUnc = 0;
    std::string type, reference;
};

// Rows by nuclide, from DDEP and, for nuclides DDEP lacks, from LARA (the
// tables of the test data, DDEP first).
std::map<std::string, std::vector<TableRow>> Tables(const std::vector<fs::path>& files) {
    std::map<std::string, std::vector<TableRow>> rows;
    for (const fs::path& file : files) {
        std::map<std::string, std::vector<TableRow>> these;
        std::ifstream in(file);
        std::string line;
        // Discards the header line.
        std::getline(in, line);
        while (std::getline(in, line)) {
            const auto f = CsvFields(line);
            // Rows with fewer than ten fields are skipped, and empty numbers read as 0.
            if (f.size() < 10) continue;
            auto num = [](const std::string& s) { return s.empty() ? 0.0 : std::stod(s); };
            these[f[0]].push_back(
                {num(f[1]), num(f[2]), num(f[3]), num(f[5]), num(f[6]), f[7], f[9]});
        }
        for (auto& [name, list] : these) rows.emplace(name, std::move(list));  // DDEP first
    }
    return rows;
}

// For each listed nuclide, checks half-life, reference, parent half-life and every line against
// the tables, then checks that the loaded library holds the same values.
TEST(ShippedLibrariesRealData, ValuesMatchTheEvaluatedData) {
    fs::path ddep, lara;
    ASSERT_TRUE(testing::FindTestData("nucdata/ddep_photon_lines.csv", &ddep));
    ASSERT_TRUE(testing::FindTestData("nucdata/lara_gamma_coinc_lines.csv", &lara));
    const auto tables = Tables({ddep, lara});
    const tools::SourceListing listing = Listing();
    ShippedFixture f;
    ASSERT_EQ(LoadAnalysisLibrary(f.ws, tools::kAnalysisLibraryName), 1);
    const NuclideLibrary& lib = f.ws.library;

    for (const tools::SourceNuclide& n : listing.nuclides) {
        SCOPED_TRACE(n.name);
        ASSERT_TRUE(tables.count(n.name)) << "no evaluated data";
        // Only the nuclide's first row is compared for half-life, uncertainty and reference.
        const TableRow& own = tables.at(n.name).front();
        EXPECT_DOUBLE_EQ(n.halfLifeSeconds, own.halfLife);
        EXPECT_DOUBLE_EQ(n.halfLifeUncertSeconds, own.halfLifeUnc);
        EXPECT_NE(n.reference.find(own.reference), std::string::npos);
        if (!n.parent.empty()) {
            EXPECT_DOUBLE_EQ(n.parentHalfLifeSeconds, tables.at(n.parent).front().halfLife);
        }

        bool composed = false;
        for (const tools::SourceLine& l : n.lines) {
            // A nuclide counts as composed when any of its lines belongs to another emitter.
            composed |= l.emitter != n.name;
            ASSERT_TRUE(tables.count(l.emitter)) << l.emitter;
            const auto& rows = tables.at(l.emitter);
            // A line matches only a row with the exact same energy and a peak photon type.
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const TableRow& r) {
                return r.energy == l.energy && tools::IsPeakPhotonType(r.type);
            });
            ASSERT_NE(row, rows.end()) << l.emitter << " " << l.energy;
            EXPECT_DOUBLE_EQ(l.percent, row->percent) << l.energy;
            EXPECT_DOUBLE_EQ(l.uncertaintyPercent, row->percentUnc) << l.energy;
        }
        // Every composed nuclide says how it was composed.
        EXPECT_EQ(composed, !n.composition.empty());

        // The library holds the listing's values, as fractions.
        const int i = FindNuclide(lib, n.name);
        ASSERT_GE(i, 0);
        const auto lines = LinesOf(lib, i);
        ASSERT_EQ(lines.size(), n.lines.size());
        for (std::size_t k = 0; k < lines.size(); ++k) {
            EXPECT_FLOAT_EQ(lines[k].energy, static_cast<float>(n.lines[k].energy));
            // Stored emission is percent × factor / 100; for example, a Tl-208 line inside Th-232
            // is scaled by its 0.3594 factor.
            EXPECT_FLOAT_EQ(lines[k].emission,
                            static_cast<float>(n.lines[k].percent * n.lines[k].factor / 100.0));
        }
        // Seconds per unit, using a year of 365.25 days (31557600 s); any other unit is taken as
        // minutes.
        const double perUnit = n.unit == 'Y'   ? 31557600.0
                               : n.unit == 'D' ? 86400.0
                               : n.unit == 'H' ? 3600.0
                                               : 60.0;
        EXPECT_FLOAT_EQ(lib.records[static_cast<std::size_t>(i)].halfLife,
                        static_cast<float>(own.halfLife / perUnit));
    }

    // The compositions the series need: Ra-226 through Pb-214 and Bi-214,
    // Th-232 through Ac-228 and Tl-208 with the branching of Bi-212.
    auto emitters = [&](const char* name) {
        // Maps each emitter in the named nuclide's lines to its factor; a repeated emitter keeps
        // its last line's factor.
        std::map<std::string, double> found;
        for (const auto& n : listing.nuclides)
            if (n.name == name)
                for (const auto& l : n.lines) found[l.emitter] = l.factor;
        return found;
    };
    const auto ra = emitters("Ra-226");
    EXPECT_EQ(ra.at("Pb-214"), 1.0);
    EXPECT_EQ(ra.at("Bi-214"), 1.0);
    const auto th = emitters("Th-232");
    EXPECT_EQ(th.at("Ac-228"), 1.0);
    EXPECT_EQ(th.at("Ra-224"), 1.0);
    EXPECT_EQ(th.at("Tl-208"), 0.3594);
}

// Every gamma line and K X-ray of 0.1 % or more is listed: a line left out is
// a peak another nuclide explains (the Eu-152 lines at 810.5 and 1292.8 keV
// and its Sm K X-rays at 46.7 keV were reported as Co-58, Ar-41 and Pb-210).
TEST(ShippedLibrariesRealData, ListingHoldsEveryLineOfItsEmitters) {
    fs::path ddep, lara;
    ASSERT_TRUE(testing::FindTestData("nucdata/ddep_photon_lines.csv", &ddep));
    ASSERT_TRUE(testing::FindTestData("nucdata/lara_gamma_coinc_lines.csv", &lara));
    std::vector<tools::PhotonTable> tables;
    for (const fs::path& file : {ddep, lara}) {
        const auto bytes = ReadWholeFile(file);
        ASSERT_TRUE(bytes.has_value());
        std::string error;
        auto table = tools::ParsePhotonTable(std::string(bytes->begin(), bytes->end()), &error);
        ASSERT_TRUE(table.has_value()) << error;
        tables.push_back(std::move(*table));
    }
    const auto text = ReadWholeFile(kSource / "tools" / "libraries" / "nuclide_sources.csv");
    ASSERT_TRUE(text.has_value());
    std::string error;
    const auto completed =
        tools::CompleteListing(std::string(text->begin(), text->end()), tables, &error);
    ASSERT_TRUE(completed.has_value()) << error;
    // The completion tool must add nothing, meaning the listing already holds every qualifying
    // line. Otherwise its per-nuclide additions are printed.
    EXPECT_EQ(completed->added, 0) << "run complete_listing:\n"
                                   << ::testing::PrintToString(completed->perNuclide);

    ShippedFixture f;
    ASSERT_EQ(LoadAnalysisLibrary(f.ws, tools::kAnalysisLibraryName), 1);
    // Compares line energies exactly as stored.
    auto has = [&](const char* name, float energy) {
        for (const GammaLine& l : LinesOf(f.ws.library, FindNuclide(f.ws.library, name)))
            if (l.energy == energy) return true;
        return false;
    };
    EXPECT_TRUE(has("Eu-152", 810.451f));
    EXPECT_TRUE(has("Eu-152", 1292.778f));
    EXPECT_TRUE(has("Eu-152", 46.6977f));
    EXPECT_TRUE(has("Th-232", 240.986f));
    // The Rh-106 annihilation-region line must stay out of Ru-106.
    EXPECT_FALSE(has("Ru-106", 511.8534f));
    // The whole library must fit within the loader's line limit.
    EXPECT_LE(f.ws.library.lineCount(), kLoadLineLimit);
}

}  // namespace
}  // namespace corvalites
