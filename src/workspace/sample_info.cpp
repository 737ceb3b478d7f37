#include "workspace/sample_info.h"

#include <algorithm>

#include "platform/text_trim.h"
#include "workspace/record_fields.h"

namespace corvalites {
namespace {

// Offsets of the 256-byte record.
//   0 Title[48]        48 User[24]        72 SampleNum i32
//  76 SaveDate         82 SaveTime        86 CollectDate     92 CollectTime
//  96 SampleDate      102 SampleTime     106 IrradDate      112 IrradTime
// 116 DetNum i16      118 McaNum         120 AdcNum         122 GeomNum
// 124 NumChannels     126 SampleSize f32 130 SizeUnits[4]   134 CorrFactor f32
// 138 ActivityUnits[4] 142 reserved[4]   146 DetectorFile   148 DataType
// 150 LiveTime f32    154 TrueTime f32   158 SampleWht f32  162 WeightUnits[4]
// 166 QuantityUnits[16] 182 SampleUncert f32 186 SamLocat[32] 218 SamID[16]
// 234 SamType[16]     250 reserved[6]

constexpr std::size_t kDescriptionMarker = 23;  // NUL here: a description follows
constexpr std::size_t kDescriptionStart = 24;
constexpr std::size_t kShortTitle = 23;

// Every field of the layout above, once: decoding runs this with a FieldReader
// over the record, encoding with a FieldWriter over a const record.
template <class Fields, class Record>
void VisitSampleInfoFields(Fields& f, Record& s) {
    f.text(0, s.Title);
    f.text(48, s.User);
    f.i32(72, s.SampleNum);
    f.date(76, s.SaveDate);
    f.time(82, s.SaveTime);
    f.date(86, s.CollectDate);
    f.time(92, s.CollectTime);
    f.date(96, s.SampleDate);
    f.time(102, s.SampleTime);
    f.date(106, s.IrradDate);
    f.time(112, s.IrradTime);
    f.i16(116, s.DetNum);
    f.i16(118, s.McaNum);
    f.i16(120, s.AdcNum);
    f.i16(122, s.GeomNum);
    f.i16(124, s.NumChannels);
    f.f32(126, s.SampleSize);
    f.text(130, s.SizeUnits);
    f.f32(134, s.CorrFactor);
    f.text(138, s.ActivityUnits);
    f.u8s(142, s.reserved142);
    f.i16(146, s.DetectorFile);
    f.i16(148, s.DataType);
    f.f32(150, s.LiveTime);
    f.f32(154, s.TrueTime);
    f.f32(158, s.SampleWht);
    f.text(162, s.WeightUnits);
    f.text(166, s.QuantityUnits);
    f.f32(182, s.SampleUncert);
    f.text(186, s.SamLocat);
    f.text(218, s.SamID);
    f.text(234, s.SamType);
    f.u8s(250, s.reserved250);
}

}  // namespace

SampleInfo DecodeSampleInfo(std::span<const std::uint8_t, kSampleInfoSize> bytes) {
    SampleInfo s;
    FieldReader reader(bytes);
    VisitSampleInfoFields(reader, s);
    return s;
}

std::array<std::uint8_t, kSampleInfoSize> EncodeSampleInfo(const SampleInfo& s) {
    std::array<std::uint8_t, kSampleInfoSize> bytes{};
    FieldWriter writer(bytes);
    VisitSampleInfoFields(writer, s);
    return bytes;
}

bool HasDescription(const SampleInfo& info) {
    return info.Title.bytes[kDescriptionMarker] == '\0';
}

std::string TitleText(const SampleInfo& info) {
    const std::string title = info.Title.str();
    // The short title is blank-padded to 23 characters; the padding is not text.
    return HasDescription(info) && !DescriptionText(info).empty() ? std::string(TrimEnd(title, " "))
                                                                  : title;
}

std::string DescriptionText(const SampleInfo& info) {
    if (!HasDescription(info)) return {};
    const auto& b = info.Title.bytes;
    const auto begin = b.begin() + kDescriptionStart;
    return std::string(begin, std::find(begin, b.end(), '\0'));
}

std::string FullTitle(const SampleInfo& info) {
    const std::string description = DescriptionText(info);
    if (description.empty()) return TitleText(info);
    return TitleText(info) + " " + description;
}

void SetTitleAndDescription(SampleInfo& info, const std::string& title,
                            const std::string& description) {
    if (description.empty()) {
        info.Title.set(title);
        return;
    }
    auto& b = info.Title.bytes;
    b.fill('\0');
    for (std::size_t i = 0; i < kShortTitle; ++i) {
        const char c = i < title.size() ? title[i] : ' ';
        b[i] = c == '\0' ? ' ' : c;
    }
    const std::size_t n = std::min(description.size(), b.size() - kDescriptionStart - 1);
    std::copy_n(description.begin(), n, b.begin() + kDescriptionStart);
}

std::string SampleTypeText(const SampleInfo& info) {
    return info.SamType.empty() ? DescriptionText(info) : info.SamType.str();
}

void ForceTerminators(SampleInfo& info) {
    info.Title.forceTerminator();
    info.User.forceTerminator();
    info.SamLocat.forceTerminator();
    info.SamID.forceTerminator();
    info.SamType.forceTerminator();
}

bool IsWeightUnit(const std::string& units) {
    std::string head = units.substr(0, std::min<std::size_t>(units.size(), 4));
    for (char& c : head)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return head.find("gr") != std::string::npos || head.find("kg") != std::string::npos;
}

}  // namespace corvalites
