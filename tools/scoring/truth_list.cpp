/*
 * Reads the simulator's truth CSV into a Truth, one row per line, using Lines and CsvCells. The
 * first cell picks the kind of row, and every kind except "record" must have exactly seven cells.
 * The first bad row stops the read: it returns an empty Truth and puts the line number into
 * *error.
 */
#include "scoring/truth_list.h"

#include "scoring/text_fields.h"

namespace corvalites::scoring {

Truth ParseTruthFile(std::string_view text, std::string* error) {
    Truth truth;
    // The counter advances before blank lines are skipped, so an error names the line as it stands
    // in the file.
    int number = 0;
    std::vector<std::string> cells;
    auto fail = [&](std::string_view why) {
        if (error) *error = LineError(number, why);
        return Truth{};
    };
    for (std::string_view line : Lines(text)) {
        ++number;
        if (Trim(line).empty()) continue;
        if (!CsvCells(line, &cells)) return fail("a quoted cell is not closed");
        // CsvCells always yields at least one cell, so cells[0] exists even for a row of bare
        // commas.
        const std::string& what = cells[0];
        if (what == "record") continue;
        if (what != "peak" && what != "nuclide" && what != "response")
            return fail("expected a peak, nuclide or response row");
        // The kind is checked first, so an unknown row is reported as the wrong kind rather than
        // as the wrong cell count.
        if (cells.size() != 7) return fail("expected seven cells");
        if (what == "response") {
            ResponseParameter r{cells[1], cells[2], cells[3], {}};
            for (std::size_t i = 0; i < 3; ++i)
                if (!Number(cells[4 + i], &r.coeff[i]))
                    return fail("expected three coefficients of the response");
            truth.response.push_back(r);
        } else if (what == "peak") {
            TruePeak p;
            p.source = cells[1];
            p.kind = cells[2];
            // A negative FWHM or area rejects the row, while zero passes.
            if (!Number(cells[3], &p.energy) || !Number(cells[4], &p.channel) ||
                !Number(cells[5], &p.fwhm) || !Number(cells[6], &p.area) || p.area < 0.0 ||
                p.fwhm < 0.0)
                return fail("expected energy, channel, FWHM and area");
            truth.peaks.push_back(p);
        } else {
            TrueNuclide n;
            n.name = std::string(Trim(cells[1]));
            // The dates (cells 3 and 5) are for the reader: the activity at
            // the sample date is already worked out.
            if (n.name.empty() || !Number(cells[2], &n.referenceBq) ||
                !Number(cells[4], &n.sampleBq) || !Number(cells[6], &n.halfLifeSeconds) ||
                n.referenceBq < 0.0 || n.sampleBq < 0.0 || n.halfLifeSeconds < 0.0)
                return fail("expected a name, activities and a half-life");
            truth.nuclides.push_back(n);
        }
    }
    return truth;
}

}  // namespace corvalites::scoring
