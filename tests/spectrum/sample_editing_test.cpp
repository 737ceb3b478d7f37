// The rules of the sample information dialogue.

#include "spectrum/sample_editing.h"

#include <gtest/gtest.h>

#include "spectrum/spectrum_file.h"
#include "spectrum_fixture.h"

namespace corvalites {
namespace {

using testing::FillSpectrum;
using testing::SpectrumFixture;

// Tests the sample information dialogue logic against a workspace from SpectrumFixture.
// LoadSampleForm turns the spectrum's SampleInfo into SampleForm text. ApplySampleForm checks
// every box and either writes them all back and returns an empty string, or returns the first
// message and changes nothing. The Apply functions for single boxes update the record at once, can
// mark the spectrum modified, and some also change defaults in ws.params or the current dry to wet
// ratio. The EditSpec fixture clears modified after filling the spectrum, so each test can see
// whether an action counted as an edit.
struct EditSpec : ::testing::Test, SpectrumFixture {
    EditSpec() {
        FillSpectrum(ws.spectrum, 1024);
        ws.spectrum.modified = false;
        // A ratio of 0.5 keeps the weight checks easy to trace: size 10 in grams gives weight 5.
        ws.currentDryWetRatio = 0.5f;
    }
    SampleInfo& info() { return ws.spectrum.info; }
};

TEST_F(EditSpec, OpeningAndPressingOkChangesNothing) {
    // Values that do not survive their display formats must not be rounded.
    info().SampleSize = 1.23456f;
    info().LiveTime = 3600.123f;
    info().SampleUncert = 2.345678f;
    // Density correction is on, so the weight boxes are loaded and applied too.
    ws.params.DensityCorr = 1;
    info().SampleWht = 0.98765f;
    const SampleInfo before = info();
    const float ratio = ws.currentDryWetRatio;

    // Even with nothing changed, applying copies the sample uncertainty into DefSampleUncert and
    // leaves modified false.
    EXPECT_EQ(ApplySampleForm(ws, LoadSampleForm(ws)), "");
    EXPECT_EQ(info(), before);
    EXPECT_EQ(ws.currentDryWetRatio, ratio);
    EXPECT_FALSE(ws.spectrum.modified);
    EXPECT_EQ(ws.params.DefSampleUncert, before.SampleUncert);
}

TEST_F(EditSpec, CaptionAndBoxesShowTheRecord) {
    // The values checked here are the ones FillSpectrum leaves: file soil7.dat, the title and
    // description, collection on 12-Mar-2024 at 10:30, and size 250.5.
    EXPECT_EQ(EditSpecCaption(ws), "Header data for spectrum file:- soil7.dat");
    const SampleForm form = LoadSampleForm(ws);
    EXPECT_EQ(form.title, "Soil core 7");
    EXPECT_EQ(form.description, "Upper layer");
    EXPECT_EQ(form.collectDate, "12-Mar-2024");
    EXPECT_EQ(form.collectTime, "10:30");
    // Sizes from 1 to 1e6 show three decimals.
    EXPECT_EQ(form.sampleSize, "250.500");
    EXPECT_EQ(form.dryWeight, " N/A");  // density correction off
    EXPECT_FALSE(form.weightBoxesEnabled);
    // A cleared irradiation date shows an empty box.
    info().IrradDate = {};
    EXPECT_EQ(LoadSampleForm(ws).irradDate, "");
}

TEST_F(EditSpec, TitleAndDescriptionFollowTheDescriptionRule) {
    SampleForm form = LoadSampleForm(ws);
    form.title = "ABC";
    form.description = "XYZ";
    ASSERT_EQ(ApplySampleForm(ws, form), "");
    const auto& b = info().Title.bytes;
    // The title is padded with spaces to 23 characters, byte 23 is a zero, and the description
    // starts at byte 24; FullTitle joins the two with one space.
    EXPECT_EQ(std::string(b.begin(), b.begin() + 23), "ABC" + std::string(20, ' '));
    EXPECT_EQ(b[23], '\0');
    EXPECT_EQ(std::string(b.begin() + 24, b.begin() + 27), "XYZ");
    EXPECT_EQ(FullTitle(info()), "ABC XYZ");
    EXPECT_TRUE(ws.spectrum.modified);
}

TEST_F(EditSpec, DatesAreCheckedInOrderAndAFailureAppliesNothing) {
    struct Case {
        const char* irradDate;
        const char* sampleDate;
        const char* collectTime;
        const char* message;
    };
    // Each case breaks the first check along with some later ones, so the message shows which
    // check runs first: irradiation date format, then whether the sample date exists, then
    // collection time format.
    const Case cases[] = {
        {"xx", "31-Feb-24", "25:00", kDateFormatMessage},
        {"1-Jan-24", "31-Feb-24", "25:00", kDateInvalidMessage},
        {"1-Jan-24", "2-Jan-24", "25:00", kTimeFormatMessage},
    };
    for (const auto& c : cases) {
        SampleForm form = LoadSampleForm(ws);
        form.title = "changed";
        form.irradDate = c.irradDate;
        form.sampleDate = c.sampleDate;
        form.collectTime = c.collectTime;
        const SampleInfo before = info();
        EXPECT_EQ(ApplySampleForm(ws, form), c.message) << c.irradDate;
        // The changed title is not applied either.
        EXPECT_EQ(info(), before);
        EXPECT_FALSE(ws.spectrum.modified);
    }

    SampleForm form = LoadSampleForm(ws);
    form.irradDate = "";  // an empty box is no date
    // Slash dates are day/month/two-digit year, so 2/1/24 is 2 January 2024.
    form.sampleDate = "2/1/24";
    form.sampleTime = "14:05";
    ASSERT_EQ(ApplySampleForm(ws, form), "");
    EXPECT_FALSE(info().IrradDate.isSet());
    EXPECT_EQ(info().SampleDate, (DateStamp{2, 1, 2024}));
    EXPECT_EQ(info().SampleTime, (TimeStamp{14, 5}));
}

TEST_F(EditSpec, LiveTimeMustBeAtLeastATenthOfASecond) {
    // Anything below 0.1 is refused, and abc reads as 0.
    for (const char* text : {"0", "0.05", "-3", "abc"}) {
        SampleForm form = LoadSampleForm(ws);
        form.liveTime = text;
        EXPECT_EQ(ApplySampleForm(ws, form), "The Live Time should be > zero") << text;
        // 3600 is the fixture's live time, left as it was.
        EXPECT_EQ(info().LiveTime, 3600.0f);
    }
    // A true time of 0 takes the new live time, so both become 0.1.
    info().TrueTime = 0.0f;
    EXPECT_EQ(ApplyLiveTime(ws, "0.1"), "");
    EXPECT_EQ(info().LiveTime, 0.1f);
    EXPECT_EQ(info().TrueTime, 0.1f);
    EXPECT_TRUE(ws.spectrum.modified);
}

TEST_F(EditSpec, SampleTimeBecomesNoonWhenItCopiesTheCollectionTime) {
    SampleForm form = LoadSampleForm(ws);
    // A sample time copied from the 10:30 collection time on a different day becomes 12:00. On the
    // collection day, or with a time of its own, the result is nullopt and the box is left alone.
    form.sampleTime = form.collectTime;
    form.sampleDate = "1-Mar-24";
    EXPECT_EQ(SampleTimeAfterDateFocusLost(form), "12:00");
    form.sampleDate = form.collectDate;  // same day: the time may well be the same
    EXPECT_EQ(SampleTimeAfterDateFocusLost(form), std::nullopt);
    form.sampleDate = "1-Mar-24";
    form.sampleTime = "09:00";
    EXPECT_EQ(SampleTimeAfterDateFocusLost(form), std::nullopt);
}

TEST_F(EditSpec, SizeAndUnitsKeepTheWeightInStep) {
    ApplySampleSize(ws, "10");
    EXPECT_EQ(info().SampleSize, 10.0f);
    EXPECT_EQ(info().SampleWht, 5.0f);  // gram: weight = size x ratio
    EXPECT_TRUE(ws.spectrum.modified);

    // Size units are cut to the four bytes of the field, giving Litr; litres are no weight, so the
    // weight units stay gram.
    ApplySizeUnits(ws, "Litres");
    EXPECT_EQ(info().SizeUnits.str(), "Litr");
    EXPECT_EQ(info().WeightUnits.str(), "gram");
    ApplySampleSize(ws, "20");
    EXPECT_EQ(info().SampleWht, 5.0f);  // not a weight: the weight stays

    // kg is a weight, so the weight units follow it and the weight is recomputed from the current
    // size: 20 × 0.5 = 10.
    ApplySizeUnits(ws, "kg");
    EXPECT_EQ(info().WeightUnits.str(), "kg");
    EXPECT_EQ(info().SampleWht, 10.0f);
}

TEST_F(EditSpec, WeightBoxesActOnlyWithDensityCorrection) {
    // With density correction off, the three weight setters change nothing: the weight keeps the
    // fixture's 120.25, the ratio keeps 0.5, and ml is not refused.
    ApplyDryWeight(ws, "99");
    ApplyDryWetRatio(ws, "0.9");
    EXPECT_EQ(ApplyWeightUnits(ws, "ml"), "");
    EXPECT_EQ(info().SampleWht, 120.25f);
    EXPECT_EQ(ws.currentDryWetRatio, 0.5f);
    EXPECT_EQ(info().WeightUnits.str(), "gram");

    ws.params.DensityCorr = 1;
    // The weight box shows three decimals.
    EXPECT_EQ(FormatWeightBox(ws, 0.5f), "0.500");
    // A dry weight sets the ratio to weight over size, 50 / 250.5.
    ApplyDryWeight(ws, "50");
    EXPECT_EQ(info().SampleWht, 50.0f);
    EXPECT_FLOAT_EQ(ws.currentDryWetRatio, 50.0f / 250.5f);

    // A ratio sets the weight to size times ratio.
    ApplyDryWetRatio(ws, "0.8");
    EXPECT_EQ(ws.currentDryWetRatio, 0.8f);
    EXPECT_EQ(ws.params.DryWetRatio, 0.8f);  // the new default
    EXPECT_FLOAT_EQ(info().SampleWht, 250.5f * 0.8f);

    // Only gram or kg are accepted, and a refused unit leaves the old one in place.
    EXPECT_EQ(ApplyWeightUnits(ws, "ml"), "The Sample Weight should be in Gram or Kg.");
    EXPECT_EQ(info().WeightUnits.str(), "gram");
    EXPECT_EQ(ApplyWeightUnits(ws, "kg"), "");
    EXPECT_EQ(info().WeightUnits.str(), "kg");
    EXPECT_EQ(info().SizeUnits.str(), "kg");  // size units are a weight: kept equal

    SampleForm form = LoadSampleForm(ws);
    form.weightUnits = "each";
    form.title = "not applied";
    // A bad weight unit refuses the whole form, so the new title is not written.
    EXPECT_EQ(ApplySampleForm(ws, form), "The Sample Weight should be in Gram or Kg.");
    EXPECT_EQ(TitleText(info()), "Soil core 7");
}

TEST_F(EditSpec, SamplingUncertaintyBecomesTheDefault) {
    ws.params.DefSampleUncert = 1.0f;
    ApplySamplingUncertainty(ws, "12.5");
    EXPECT_EQ(info().SampleUncert, 12.5f);
    EXPECT_EQ(ws.params.DefSampleUncert, 12.5f);
}

TEST_F(EditSpec, NumberedPrefixOnlyWhileNumberingAndWithoutDirectory) {
    ws.params.NumberedPrefix.set("SP");
    ws.params.SpectrumNumber = 0;
    // With SpectrumNumber 0 the prefix box is off, and applying a prefix is ignored without a
    // message.
    EXPECT_FALSE(NumberedPrefixEnabled(ws));
    EXPECT_EQ(ApplyNumberedPrefix(ws, "Run"), "");
    EXPECT_EQ(ws.params.NumberedPrefix.str(), "SP");

    ws.params.SpectrumNumber = 7;
    // A prefix holding a directory is refused; surrounding blanks are trimmed.
    EXPECT_EQ(ApplyNumberedPrefix(ws, "../Run"), "The prefix should not contain a directory");
    EXPECT_EQ(ws.params.NumberedPrefix.str(), "SP");
    EXPECT_EQ(ApplyNumberedPrefix(ws, " Run "), "");
    EXPECT_EQ(ws.params.NumberedPrefix.str(), "Run");
}

TEST(SampleSizeFormat, PicksTheFormByMagnitude) {
    // Values below 0.1, 0 included, and above 1e6 use the exponent form with three decimals. From
    // 0.1 up to 1 four decimals are shown, and from 1 to 1e6 three; the bounds 0.1, 1 and 1e6 fall
    // in the fixed forms.
    const std::pair<float, const char*> cases[] = {
        {0.05f, "5.000e-02"}, {0.0f, "0.000e+00"}, {0.5f, "0.5000"},    {0.1f, "0.1000"},
        {12.5f, "12.500"},    {1.0f, "1.000"},     {2e6f, "2.000e+06"}, {1e6f, "1000000.000"},
    };
    for (const auto& [size, text] : cases) EXPECT_EQ(FormatSampleSize(size), text) << size;
}

TEST(NumberOf, ReadsTheLeadingNumberWhateverTheLocale) {
    // Leading blanks and a plus sign are accepted, trailing text is ignored, and text with no
    // number gives 0.
    EXPECT_EQ(NumberOf(" 12.5 "), 12.5);
    EXPECT_EQ(NumberOf("+3"), 3.0);
    EXPECT_EQ(NumberOf("-0.25s"), -0.25);
    EXPECT_EQ(NumberOf("abc"), 0.0);
    EXPECT_EQ(NumberOf(""), 0.0);
}

TEST(CalibrationStamps, ShowWhereEachCalibrationCameFrom) {
    SpectrumRecord s;
    auto& cal = s.calibration;
    auto stamps = CalibrationStampTexts(s);
    // With no terms, the stamps say there is no calibration.
    EXPECT_EQ(stamps.energy.date, "No Energy");
    EXPECT_EQ(stamps.shape.date, "No Shape");
    EXPECT_EQ(stamps.efficiency.date, "No Eff.");
    EXPECT_EQ(stamps.efficiency.time, "Cal.");

    cal.energyTerms = 2.0f;
    cal.widthType = 2.0f;
    cal.highOrder = 4.0f;
    stamps = CalibrationStampTexts(s);
    // With terms but no date, each calibration is shown as coming from the spectrum.
    EXPECT_EQ(stamps.energy.date, "Spectrum");
    EXPECT_EQ(stamps.shape.date, "Spectrum");
    EXPECT_EQ(stamps.efficiency.date, "Spectrum");

    cal.energyDate = {10, 3, 2024};
    cal.energyTime = {8, 5};
    stamps = CalibrationStampTexts(s);
    EXPECT_EQ(stamps.energy.date, "10-Mar-2024");
    EXPECT_EQ(stamps.shape.date, "10-Mar-2024");  // no shape date: the energy date
    // The hour is padded with a space, so 8:05 shows as " 8:05".
    EXPECT_EQ(stamps.shape.time, " 8:05");

    cal.shapeDate = {11, 3, 2024};
    cal.efficiencyDate = {12, 3, 2024};
    stamps = CalibrationStampTexts(s);
    EXPECT_EQ(stamps.shape.date, "11-Mar-2024");
    EXPECT_EQ(stamps.efficiency.date, "12-Mar-2024");

    // No curve, but the spectrum's points are in use.
    cal.highOrder = 0.0f;
    cal.efficiencyDate = {};
    s.efficiencyPointsInUse = true;
    // Efficiency also shows as from the spectrum when the points are in use with no curve and no
    // date.
    EXPECT_EQ(CalibrationStampTexts(s).efficiency.date, "Spectrum");
}

TEST(EfficiencyPointsInUse, NeedPointsAndEitherTheOptionOrNoCurve) {
    struct Case {
        int count;
        int interpolated;
        float highOrder;
        bool inUse;
    };
    // Points are in use only when the count is above 0 and either InterpolatedEff is set or
    // highOrder is 0. So 5 points with order 3 need the option, and 0 points never count.
    const Case cases[] = {
        {0, 1, 0.0f, false}, {1, 0, 0.0f, true},  {5, 0, 3.0f, false},
        {5, 1, 3.0f, true},  {40, 0, 0.0f, true},
    };
    SpectrumFixture f;
    for (const auto& c : cases) {
        f.ws.spectrum.efficiencyPoints.count = c.count;
        f.ws.params.InterpolatedEff = c.interpolated;
        f.ws.spectrum.calibration.highOrder = c.highOrder;
        // Recomputes efficiencyPointsInUse from the point count, the option and the curve order.
        PutEfficiencyPointsInUse(f.ws);
        EXPECT_EQ(f.ws.spectrum.efficiencyPointsInUse, c.inUse) << c.count << " " << c.interpolated;
    }
}

}  // namespace
}  // namespace corvalites
