#pragma once
// The 256-byte sample information header of a spectrum, first block of the
// native spectral data file.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/fixed_text.h"
#include "workspace/date_time.h"

namespace corvalites {

inline constexpr std::size_t kSampleInfoSize = 256;

// DataType values.
inline constexpr std::int16_t kCountsUInt16 = 2;
inline constexpr std::int16_t kCountsFloat = 4;

struct SampleInfo {
    FixedText<48> Title;  // title, or 23-char title + NUL at 23 + description
    FixedText<24> User;
    std::int32_t SampleNum = 0;
    DateStamp SaveDate;
    TimeStamp SaveTime;
    DateStamp CollectDate;
    TimeStamp CollectTime;
    DateStamp SampleDate;
    TimeStamp SampleTime;
    DateStamp IrradDate;
    TimeStamp IrradTime;
    std::int16_t DetNum = 0;
    std::int16_t McaNum = 0;
    std::int16_t AdcNum = 0;
    std::int16_t GeomNum = 0;
    std::int16_t NumChannels = 0;
    float SampleSize = 0.0f;
    FixedText<4> SizeUnits;  // all four characters may be used
    float CorrFactor = 0.0f;
    FixedText<4> ActivityUnits;
    std::array<std::uint8_t, 4> reserved142{};
    std::int16_t DetectorFile = 0;
    std::int16_t DataType = 0;
    float LiveTime = 0.0f;
    float TrueTime = 0.0f;
    float SampleWht = 0.0f;
    FixedText<4> WeightUnits;
    FixedText<16> QuantityUnits;
    float SampleUncert = 0.0f;
    FixedText<32> SamLocat;
    FixedText<16> SamID;
    FixedText<16> SamType;
    std::array<std::uint8_t, 6> reserved250{};

    friend bool operator==(const SampleInfo&, const SampleInfo&) = default;
};

SampleInfo DecodeSampleInfo(std::span<const std::uint8_t, kSampleInfoSize> bytes);
std::array<std::uint8_t, kSampleInfoSize> EncodeSampleInfo(const SampleInfo& info);

// The description rule: a NUL at byte 23 of Title means that bytes 0-22 hold
// the title and bytes 24-47 a description.
bool HasDescription(const SampleInfo& info);
std::string TitleText(const SampleInfo& info);        // the title part only
std::string DescriptionText(const SampleInfo& info);  // empty without description
std::string FullTitle(const SampleInfo& info);        // title, a blank, description
// Stores title and description under the rule (description empty: one title
// of up to 47 characters).
void SetTitleAndDescription(SampleInfo& info, const std::string& title,
                            const std::string& description);
// The sample type as reports print it: SamType, or the description when empty.
std::string SampleTypeText(const SampleInfo& info);

// Cuts over-long text read from a file at the last byte of each text field.
void ForceTerminators(SampleInfo& info);

// A units text counts as a weight unit when its first four characters,
// lower-cased, contain "gr" or "kg".
bool IsWeightUnit(const std::string& units);

}  // namespace corvalites
