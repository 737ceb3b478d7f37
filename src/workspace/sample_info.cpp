#include "workspace/sample_info.h"

#include <algorithm>

#include "platform/byte_cursor.h"
#include "workspace/stamp_codec.h"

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

template <std::size_t N>
FixedText<N> ReadText(ByteReader& r, std::size_t at) {
    FixedText<N> text;
    text.bytes = r.chars<N>(at);
    return text;
}

std::string TrimRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

SampleInfo DecodeSampleInfo(std::span<const std::uint8_t, kSampleInfoSize> bytes) {
    ByteReader r(bytes);
    SampleInfo s;
    s.Title = ReadText<48>(r, 0);
    s.User = ReadText<24>(r, 48);
    s.SampleNum = r.i32(72);
    s.SaveDate = ReadDate(r, 76);
    s.SaveTime = ReadTime(r, 82);
    s.CollectDate = ReadDate(r, 86);
    s.CollectTime = ReadTime(r, 92);
    s.SampleDate = ReadDate(r, 96);
    s.SampleTime = ReadTime(r, 102);
    s.IrradDate = ReadDate(r, 106);
    s.IrradTime = ReadTime(r, 112);
    s.DetNum = r.i16(116);
    s.McaNum = r.i16(118);
    s.AdcNum = r.i16(120);
    s.GeomNum = r.i16(122);
    s.NumChannels = r.i16(124);
    s.SampleSize = r.f32(126);
    s.SizeUnits = ReadText<4>(r, 130);
    s.CorrFactor = r.f32(134);
    s.ActivityUnits = ReadText<4>(r, 138);
    for (std::size_t i = 0; i < s.reserved142.size(); ++i) s.reserved142[i] = r.u8(142 + i);
    s.DetectorFile = r.i16(146);
    s.DataType = r.i16(148);
    s.LiveTime = r.f32(150);
    s.TrueTime = r.f32(154);
    s.SampleWht = r.f32(158);
    s.WeightUnits = ReadText<4>(r, 162);
    s.QuantityUnits = ReadText<16>(r, 166);
    s.SampleUncert = r.f32(182);
    s.SamLocat = ReadText<32>(r, 186);
    s.SamID = ReadText<16>(r, 218);
    s.SamType = ReadText<16>(r, 234);
    for (std::size_t i = 0; i < s.reserved250.size(); ++i) s.reserved250[i] = r.u8(250 + i);
    return s;
}

std::array<std::uint8_t, kSampleInfoSize> EncodeSampleInfo(const SampleInfo& s) {
    std::array<std::uint8_t, kSampleInfoSize> bytes{};
    ByteWriter w(bytes);
    w.chars(0, s.Title.bytes);
    w.chars(48, s.User.bytes);
    w.i32(72, s.SampleNum);
    WriteDate(w, 76, s.SaveDate);
    WriteTime(w, 82, s.SaveTime);
    WriteDate(w, 86, s.CollectDate);
    WriteTime(w, 92, s.CollectTime);
    WriteDate(w, 96, s.SampleDate);
    WriteTime(w, 102, s.SampleTime);
    WriteDate(w, 106, s.IrradDate);
    WriteTime(w, 112, s.IrradTime);
    w.i16(116, s.DetNum);
    w.i16(118, s.McaNum);
    w.i16(120, s.AdcNum);
    w.i16(122, s.GeomNum);
    w.i16(124, s.NumChannels);
    w.f32(126, s.SampleSize);
    w.chars(130, s.SizeUnits.bytes);
    w.f32(134, s.CorrFactor);
    w.chars(138, s.ActivityUnits.bytes);
    for (std::size_t i = 0; i < s.reserved142.size(); ++i) w.u8(142 + i, s.reserved142[i]);
    w.i16(146, s.DetectorFile);
    w.i16(148, s.DataType);
    w.f32(150, s.LiveTime);
    w.f32(154, s.TrueTime);
    w.f32(158, s.SampleWht);
    w.chars(162, s.WeightUnits.bytes);
    w.chars(166, s.QuantityUnits.bytes);
    w.f32(182, s.SampleUncert);
    w.chars(186, s.SamLocat.bytes);
    w.chars(218, s.SamID.bytes);
    w.chars(234, s.SamType.bytes);
    for (std::size_t i = 0; i < s.reserved250.size(); ++i) w.u8(250 + i, s.reserved250[i]);
    return bytes;
}

bool HasDescription(const SampleInfo& info) {
    return info.Title.bytes[kDescriptionMarker] == '\0';
}

std::string TitleText(const SampleInfo& info) {
    const std::string title = info.Title.str();
    // The short title is blank-padded to 23 characters; the padding is not text.
    return HasDescription(info) && !DescriptionText(info).empty() ? TrimRight(title) : title;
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
