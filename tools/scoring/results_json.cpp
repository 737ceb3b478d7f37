/*
 * Reads an analysis results document into AnalysisResults. The document is parsed without
 * exceptions; small lookup helpers return NaN, an empty string, false or null when a member is
 * missing or of the wrong type, so absent values never stop the read. ParseResultsJson checks the
 * schema version and that all five sections exist with the right shape, then hands each array to
 * its reader. Only a non-object entry inside an array fails a reader, which fails the whole
 * document.
 */
#include "scoring/results_json.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace corvalites::scoring {
namespace {

using nlohmann::json;

constexpr double kNotComputed = std::numeric_limits<double>::quiet_NaN();

// A number member; NaN when it is missing, null or not a number.
double NumberIn(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return kNotComputed;
    return it->get<double>();
}

std::string TextIn(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool FlagIn(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

const json* ObjectIn(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_object() ? &*it : nullptr;
}

const json* ArrayIn(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_array() ? &*it : nullptr;
}

// Peaks lacking fitted or present, a finite energy and area, or a positive percent are skipped
// rather than failing the list.
bool ReadPeaks(const json& list, double areaSigma, std::vector<FoundPeak>* peaks) {
    for (const json& p : list) {
        if (!p.is_object()) return false;
        FoundPeak f;
        f.number = static_cast<int>(NumberIn(p, "number"));
        f.energy = NumberIn(p, "energyKeV");
        f.area = NumberIn(p, "netArea");
        const double percent = NumberIn(p, "netAreaUncertaintyPercent");
        f.fwhm = NumberIn(p, "fwhm");
        // A missing FWHM becomes 0, which the energy match replaces with its default.
        if (!std::isfinite(f.fwhm)) f.fwhm = 0.0;
        // Peaks the fit dropped, or whose net area the background took, are
        // not results.
        if (!FlagIn(p, "fitted") || !FlagIn(p, "present") || !std::isfinite(f.energy) ||
            !std::isfinite(f.area) || !(percent > 0.0))
            continue;
        // Area -300 at 4 % with areaSigma 2 gives 300 × 4 / 100 / 2 = 6 counts; the caller has
        // already required areaSigma above 0.
        f.areaUncert = std::fabs(f.area) * percent / 100.0 / areaSigma;
        peaks->push_back(f);
    }
    return true;
}

bool ReadNuclides(const json& list, double activitySigma, std::vector<ReportedActivity>* out) {
    for (const json& n : list) {
        if (!n.is_object()) return false;
        ReportedActivity a;
        a.name = TextIn(n, "name");
        a.flag = TextIn(n, "flag");
        a.cascadeSumming = FlagIn(n, "cascadeSumming");
        a.value = kNotComputed;
        a.sigma = kNotComputed;
        if (const json* corrected = ObjectIn(n, "decayCorrectedActivity")) {
            a.value = NumberIn(*corrected, "value");
            // Divides by the document's own sigma to reach one standard deviation; value and sigma
            // stay NaN when this section is absent.
            a.sigma = NumberIn(*corrected, "uncertainty") / activitySigma;
            a.units = TextIn(*corrected, "units");
        }
        out->push_back(a);
    }
    return true;
}

bool ReadLimits(const json& list, std::vector<ReportedLimit>* out) {
    for (const json& l : list) {
        if (!l.is_object()) return false;
        ReportedLimit r;
        r.name = TextIn(l, "name");
        // A limit counts only when computed is true; otherwise it is NaN even if a number is
        // present.
        r.limit = FlagIn(l, "computed") ? NumberIn(l, "decayCorrectedLimit") : kNotComputed;
        out->push_back(r);
    }
    return true;
}

}  // namespace

bool ParseResultsJson(std::string_view text, double areaSigma, AnalysisResults* results,
                      std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!(areaSigma > 0.0)) return fail("the uncertainty factor must be above 0");
    const json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return fail("the results are not JSON");
    // A missing or non-numeric version is NaN and compares unequal, so it fails too.
    if (NumberIn(document, "schemaVersion") != 1.0)
        return fail("the results document is not of schema version 1");
    const json* analysis = ObjectIn(document, "analysis");
    const json* sample = ObjectIn(document, "sample");
    const json* peaks = ArrayIn(document, "peaks");
    const json* nuclides = ArrayIn(document, "nuclides");
    const json* limits = ArrayIn(document, "limitsOfDetection");
    if (!analysis || !sample || !peaks || !nuclides || !limits)
        return fail("the results document lacks a section");

    AnalysisResults r;
    r.performed = FlagIn(*analysis, "performed");
    const double sigma = NumberIn(*analysis, "activityUncertaintySigma");
    // NaN or a non-positive sigma falls back to 1, keeping the division in ReadNuclides finite.
    r.activitySigma = sigma > 0.0 ? sigma : 1.0;
    const double size = NumberIn(*sample, "sampleSize");
    r.sampleSize = size > 0.0 ? size : 0.0;
    r.sizeUnits = TextIn(*sample, "sizeUnits");
    if (!ReadPeaks(*peaks, areaSigma, &r.peaks) ||
        !ReadNuclides(*nuclides, r.activitySigma, &r.nuclides) || !ReadLimits(*limits, &r.limits))
        return fail("the results document holds an entry that is not an object");
    *results = std::move(r);
    // *results is assigned only after every section parses, so a failure leaves it untouched.
    return true;
}

}  // namespace corvalites::scoring
