/*
 * Copies a listing through line by line and adds table lines to each nuclide. CompleteListing
 * groups each NUCLIDE record with the LINE, COMPOSED and OMIT records that follow it, and copies
 * every other line through Emit. Completer::Nuclide takes each group's emitters and factors from
 * its LINE records and looks up each emitter's rows in the first table that holds it. It then
 * merges the qualifying rows that are neither listed nor omitted into the group's LINE records by
 * energy. One ListingCompletion collects all output, and the first failing group stops the run
 * with nullopt.
 */
#include "libraries/listing_completion.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "libraries/csv_fields.h"

namespace corvalites::tools {
namespace {

// A LINE record. Energy and emitter identify it for matching, and text is what gets written out.
struct ListedLine {
    double energy = 0.0;
    std::string emitter;
    std::string text;  // the record as written
};

// The factor text is kept so that added records repeat it exactly as the listing writes it.
struct Emitter {
    std::string factorText;
    double factor = 1.0;
};

// Gives 0.0 when the text does not start with a number, because from_chars leaves value untouched
// on failure; characters after the number are ignored.
double NumberOf(const std::string& text) {
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Everything before the first comma, or the whole line when it has no comma.
std::string RecordKind(std::string_view line) {
    const std::size_t comma = line.find(',');
    return std::string(line.substr(0, comma == std::string_view::npos ? line.size() : comma));
}

class Completer {
  public:
    Completer(const std::vector<PhotonTable>& tables, std::string* error)
        : tables_(tables), error_(error) {}

    // One nuclide: its NUCLIDE record and the records that follow it.
    bool Nuclide(const std::vector<std::string>& records, ListingCompletion& out) {
        std::vector<ListedLine> listed;
        std::map<std::string, Emitter> emitters;
        std::vector<std::pair<double, std::string>> omitted;
        // The group's first record is its NUCLIDE record, and its second field is the name.
        const std::string name = SplitCsvFields(records.front())[1];
        for (const std::string& r : records) {
            const auto f = SplitCsvFields(r);
            // Fields are LINE, energy, percent, uncertainty, emitter, factor, the same layout the
            // added records are built with below.
            if (f[0] == "LINE" && f.size() == 6) {
                listed.push_back({NumberOf(f[1]), f[4], r});
                // The first factor seen for an emitter is kept. Only a different numeric value
                // fails, so "1" and "1.0" are accepted and the first text is reused.
                const auto [it, inserted] = emitters.emplace(f[4], Emitter{f[5], NumberOf(f[5])});
                if (!inserted && it->second.factor != NumberOf(f[5]))
                    return Fail(name + ": " + f[4] + " carries two factors");
            } else if (f[0] == "OMIT" && f.size() == 4) {
                // Fields are OMIT, energy, emitter, reason.
                omitted.emplace_back(NumberOf(f[1]), f[2]);
            }
        }
        // Energies compare as parsed doubles, so "121.78" in the listing matches "121.780" in a
        // table.
        auto known = [&](double energy, const std::string& emitter) {
            for (const ListedLine& l : listed)
                if (l.energy == energy && l.emitter == emitter) return true;
            for (const auto& [e, who] : omitted)
                if (e == energy && who == emitter) return true;
            return false;
        };

        std::vector<ListedLine> added;
        // The map iterates emitters in name order, and the added lines of all of them are sorted
        // together afterwards.
        for (const auto& [emitterName, e] : emitters) {
            // Named: a lambda may not capture a structured binding in C++20.
            const std::string& emitter = emitterName;
            const std::vector<PhotonRow>* rows = RowsOf(emitter);
            if (!rows) return Fail(name + ": no table holds " + emitter);
            for (const PhotonRow& row : *rows) {
                if (!IsPeakPhotonType(row.type) || row.energy < kCompletionMinimumKeV) continue;
                // Ka1Of falls back to the row's own energy, so an X-ray with no Ka1 row is judged
                // by its own energy.
                if (row.type != "g" && Ka1Of(*rows, row) < kCompletionMinimumKa1KeV) continue;
                // A hair below the limit still counts: 0.1 x 1 is 0.1.
                if (row.percent * e.factor < kCompletionMinimumPercent * (1.0 - 1e-9)) continue;
                // This check makes a second run add nothing, since every line added by the first
                // run is now listed.
                if (known(row.energy, emitter)) continue;
                // This catches a table that gives the same energy for one emitter twice, under a
                // different type or origin.
                const bool twice = std::any_of(added.begin(), added.end(), [&](const ListedLine& l) {
                    return l.energy == row.energy && l.emitter == emitter;
                });
                if (twice) continue;
                // An empty uncertainty becomes "0" so that the record still has six fields.
                const std::string uncertainty =
                    row.uncertaintyText.empty() ? "0" : row.uncertaintyText;
                added.push_back({row.energy, emitter,
                                 "LINE," + row.energyText + "," + row.percentText + "," +
                                     uncertainty + "," + emitter + "," + e.factorText});
            }
        }
        // Being stable, the sort keeps equal energies of different emitters in emitter-name order.
        std::stable_sort(added.begin(), added.end(),
                         [](const ListedLine& a, const ListedLine& b) { return a.energy < b.energy; });

        // The listing's lines keep their order; each added line goes before
        // the first listed line of higher energy.
        std::vector<std::string> lines;
        std::size_t next = 0;
        for (const ListedLine& l : listed) {
            // An added line goes before a listed line only when its energy is strictly lower, so
            // at equal energy the listed one comes first. For example, listed 122 and 344 with
            // added 245 and 411 gives 122, 245, 344, 411.
            while (next < added.size() && added[next].energy < l.energy)
                lines.push_back(added[next++].text);
            lines.push_back(l.text);
        }
        while (next < added.size()) lines.push_back(added[next++].text);

        bool linesWritten = false;
        // The merged block takes the place of the first LINE record, and later LINE records are
        // dropped because they are already in it. NUCLIDE, COMPOSED and OMIT records keep their
        // places.
        for (const std::string& r : records) {
            if (RecordKind(r) != "LINE") {
                Emit(r, out);
            } else if (!linesWritten) {
                for (const std::string& l : lines) Emit(l, out);
                linesWritten = true;
            }
        }
        if (!added.empty()) {
            out.added += static_cast<int>(added.size());
            out.perNuclide.push_back(name + " +" + std::to_string(added.size()));
        }
        return true;
    }

    // Output lines always end in LF, since CR was stripped on input.
    void Emit(const std::string& line, ListingCompletion& out) const {
        out.text += line;
        out.text += '\n';
    }

  private:
    // The Ka1 energy of the element a K X-ray comes from (the row's own
    // energy when the table gives no Ka1 line for it).
    static double Ka1Of(const std::vector<PhotonRow>& rows, const PhotonRow& xray) {
        // The X-ray and its Ka1 line are matched by origin, the atom they come from.
        for (const PhotonRow& r : rows)
            if (r.type == "XKa1" && r.origin == xray.origin) return r.energy;
        return xray.energy;
    }

    bool Fail(const std::string& what) {
        if (error_) *error_ = what;
        return false;
    }

    // The order of the tables is their priority: the first one that holds the emitter is used even
    // if a later one also does.
    const std::vector<PhotonRow>* RowsOf(const std::string& emitter) const {
        for (const PhotonTable& t : tables_) {
            const auto it = t.find(emitter);
            if (it != t.end()) return &it->second;
        }
        return nullptr;
    }

    // A reference, so the tables must outlive the Completer.
    const std::vector<PhotonTable>& tables_;
    std::string* error_;
};

}  // namespace

std::optional<ListingCompletion> CompleteListing(std::string_view listing,
                                                 const std::vector<PhotonTable>& tables,
                                                 std::string* error) {
    ListingCompletion out;
    Completer completer(tables, error);
    std::vector<std::string> nuclide;  // the records of the nuclide being read
    // Hands the open group to the Completer and empties it. With no group open there is nothing to
    // do.
    auto finish = [&]() {
        if (nuclide.empty()) return true;
        const bool ok = completer.Nuclide(nuclide, out);
        nuclide.clear();
        return ok;
    };

    std::size_t start = 0;
    // Because the loop ends once start reaches the size, a final newline adds no empty line, while
    // a last line without one is still read.
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string_view::npos) end = listing.size();
        std::string line(listing.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string kind = RecordKind(line);
        // LINE, COMPOSED and OMIT records belong to a group only while one is open; before the
        // first NUCLIDE they are copied as they stand.
        const bool belongs =
            !nuclide.empty() && (kind == "LINE" || kind == "COMPOSED" || kind == "OMIT");
        if (kind == "NUCLIDE") {
            if (!finish()) return std::nullopt;
            nuclide.push_back(line);
        } else if (belongs) {
            nuclide.push_back(line);
        } else {
            // Any other line, including an empty one, first closes the open group so that the
            // output keeps the input's order.
            if (!finish()) return std::nullopt;
            completer.Emit(line, out);
        }
    }
    if (!finish()) return std::nullopt;
    return out;
}

}  // namespace corvalites::tools
