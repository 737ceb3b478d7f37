#include "examples/example_source_data.h"

#include <sstream>
#include <string>

#include "numeric/text_numbers.h"

namespace corvalites::tools {
namespace {

constexpr float kCertificateUncertainty = 1.5f;  // percent, every line
// Below 40 keV the low-energy curve is steep and the weak Am-241 26 keV line
// adds little; below 2 % emission the lines are too weak for the certificate.
constexpr double kLowestEnergy = 40.0;
constexpr double kLeastEmission = 0.02;
// Certificates of gamma standards give gamma lines, not the K X-rays the
// library also holds. Of the standard's nuclides only Hg-203 has K X-rays of
// 40 keV and 2 % or more (Tl, 70.8 to 85.1 keV); its gamma line is 279.2 keV.
struct XRayBand {
    const char* nuclide;
    double below;  // keV
};
constexpr XRayBand kXRayBands[] = {{"Hg-203", 100.0}};

bool IsXRay(const std::string& nuclide, double energy) {
    for (const XRayBand& band : kXRayBands)
        if (nuclide == band.nuclide && energy < band.below) return true;
    return false;
}

// "key = value" settings of a sample, in order.
std::vector<std::pair<std::string, std::string>> Settings(const char* text) {
    std::vector<std::pair<std::string, std::string>> settings;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::size_t equals = line.find(" = ");
        if (equals != std::string::npos)
            settings.emplace_back(line.substr(0, equals), line.substr(equals + 3));
    }
    return settings;
}

}  // namespace

EfficiencySourceData StandardSourceData(const ExampleSample& sample,
                                        const simulate::LineCatalogue& catalogue) {
    EfficiencySourceData data;
    data.crossover = 200.0f;
    data.totalUncertainty = kCertificateUncertainty;
    std::string title;
    std::string sampleId;
    std::string referenceDate;
    std::string referenceTime = "12:00";
    std::vector<std::pair<std::string, float>> activities;
    for (const auto& [key, value] : Settings(sample.settings)) {
        const std::vector<std::string> words = Tokens(value);
        if (key == "title") title = value;
        if (key == "sample_id") sampleId = value;
        if (key == "description") data.description = value;
        if (key == "weight" && words.size() == 2) {
            data.standardWeight = static_cast<float>(WholeWordNumber(words[0]).value_or(0.0));
            data.standardWeightUnits = words[1];
        }
        if (key == "sampled" && words.size() == 2) {
            referenceDate = words[0];
            referenceTime = words[1];
        }
        if (key == "nuclide" && words.size() == 2)
            activities.emplace_back(words[0],
                                    static_cast<float>(WholeWordNumber(words[1]).value_or(0.0)));
    }
    data.title = title + " " + sampleId;
    for (const auto& [name, activity] : activities) {
        const simulate::NuclideData* nuclide = catalogue.Find(name);
        if (!nuclide) continue;
        for (const simulate::EmittedLine& emitted : nuclide->lines) {
            if (emitted.energy < kLowestEnergy || emitted.emission < kLeastEmission) continue;
            if (IsXRay(name, emitted.energy)) continue;
            SourceLine line;
            line.type = "ACT";
            line.energy = static_cast<float>(emitted.energy);
            line.nuclide = name;
            line.value = activity;
            line.uncertainty = kCertificateUncertainty;
            line.units = "Bq";
            line.referenceDate = referenceDate;
            line.referenceTime = referenceTime;
            data.lines.push_back(line);
        }
    }
    return data;
}

}  // namespace corvalites::tools
