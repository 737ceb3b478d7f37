#include "analysis/parameters/shipped_defaults.h"

namespace corvalites {

AnalysisParameters ShippedDefaults() {
    AnalysisParameters p;
    // Where files are found and how they are numbered.
    p.DetectorNumber = 1;       // most laboratories start with one detector
    p.SpectrumNumber = 0;       // numbered spectrum files only when asked for
    p.DefaultFormat = 0;        // the native spectral data file
    p.DefaultDetFile = 1;       // foreign spectra use detector 1's calibration file
    p.DefaultGeometry = 1;      // geometry numbers start at 1
    p.TextChannelsPerLine = 8;  // the usual width of exported text spectra
    p.TextHeaderLines = 0;      // plain channel lines, no header

    // Peak search. Channels 0-9 hold the noise edge of the analyser's lower
    // level discriminator; the last channel is capped at the spectrum's size.
    p.SearchStart = 10.0f;
    p.SearchStop = 16383.0f;
    p.SearchDiscrim = 3.5f;  // significance above 3.5: few false peaks, weak peaks still found
    p.SearchSmooth = 1.8f;   // middle of the usual 1.2-2.5 filter width
    // The shipped peak search library is named, but the library-driven search
    // stays off: it inserts a peak at every library energy, which suits
    // low-level work once the user has chosen its nuclides.
    p.UseLibSearch = 0;
    p.PeakSearchLib.set("EnvSearch.lib");
    p.UnconditionalLibPeaks = 0;

    // Peak fitting.
    p.PeakSepFactor = 11;      // middle of the usual 8-15
    p.RegionEndChannels = 15;  // enough continuum on each side of a germanium peak
    p.WidthFactor = 2.55f;     // the calibrated width with no extra allowance
    p.MaxWidthChange = 0.2f;   // a fitted width may differ by 20 % from the calibration
    p.NewPeakDiscrim = 4.0f;   // residual peaks need more evidence than first-pass peaks
    p.NewPeaks = 1;            // hidden multiplet components are common
    // Lines 0.7-0.8 FWHM apart are found as pairs (measured on simulated doublets).
    p.TryWidePeakPairs = 1;
    // The long low-energy tail measured on the spectrum's strongest peaks
    // (measured on simulated and real spectra; see docs/accuracy.md).
    p.FitLongTails = 1;
    p.IterPosSingle = 1;
    p.IterPosMulti = 1;
    p.IterWidth = 1;
    p.IterTailing = 0;   // tailing comes from the shape calibration; fitting it needs large peaks
    p.ContFindBest = 1;  // the fit chooses linear or quadratic per region
    p.TryStepCont = 1;   // kept only when it fits clearly better (strong single peaks)
    p.Double511 = 1;     // the annihilation peak is Doppler-broadened
    p.AreaBySum = 0;
    p.AreaSigma = 1.0f;    // peak area uncertainties quoted at one standard deviation
    p.MaxAreaUncert = 50;  // peaks worse than 50 % are not worth keeping
    p.DetailedFitReport = 0;

    // Identification and activities.
    p.EnergyTol = 1.0f;       // tol(E) = 0.5 keV + 0.0005 E: about 1.2 keV at 1332 keV
    p.MinConfidence = 0.5f;   // half the expected lines' yield must be found
    p.MaxActUncert = 100.0f;  // results beyond 100 % say nothing
    p.ActSigma = 1.0f;        // activity uncertainties at one standard deviation
    p.ConsistencyCheck = 1;   // an interfered line is down-weighted instead of biasing the mean
    p.IncludeCalUncert = 1;   // a complete uncertainty budget includes the efficiency
    p.PrincipalPeakOnly = 0;
    p.RoundActivities = 0;
    p.NuclideDescriptions = 0;
    p.ActFactor = 0.0f;  // report in the spectrum's own activity units
    p.ActUnits.setUnterminated("Bq");
    p.DryWetRatio = 1.0f;                    // samples are measured as received
    p.DefSampleUncert = 0.0f;                // no sampling uncertainty unless the user gives one
    p.AnalysisLib.set("Environmental.lib");  // the shipped environmental library

    // Limits of detection: Currie's detection limit at 95 % one-sided.
    p.CalcLOD = 1;
    p.LODLib.set("EnvLOD.lib");  // the principal line of each nuclide to report limits for
    p.LODType = kMinimumDetectableActivity;
    p.LODSigma = 1.645f;
    p.LODForFound = 0;
    p.LODCheckThreshold = 0;  // off

    // Background and corrections: none until the user has made the files.
    p.BkgSubtract = 0;
    p.UseSpecBkg = 0;
    p.DensityCorr = 0;
    p.GeomCorr = 0;
    p.PulserCorr = 0;
    p.UseSumLibrary = 0;
    p.InterpolatedEff = 0;

    // Directories: "." is the working directory, so a new installation
    // works where it is unpacked.
    p.SpectraDir.set(".");
    p.OtherSpectraDir.set(".");
    p.CalibrationDir.set(".");
    p.BackgroundDir.set(".");

    // Reports and results database (the CSV form, off until a template exists).
    p.ReportTemplate.set("report.tpl");
    p.reportTemplateMarker = -1;
    p.DatabaseName.set("DBase");
    p.databaseNameSet = 1;
    p.databaseMarker = -1;
    p.UpdateDatabase = 0;
    p.AccessDatabase = 0;
    p.NumberedDbase = 0;
    p.NumberedReports = 0;
    p.NamedReports = 0;
    p.NumberedPrefix.set("SP");

    // Run behaviour.
    p.MaxDeadTime = 20;  // above 20 % dead time peaks broaden from pile-up
    p.SetDefaultsFromDetector = 0;
    p.AutoSaveAnalysePrint = 0;
    p.SetLibsFromSample = 0;
    p.UseSpecEnergyCal = 0;  // the detector calibration file is the reference
    p.IgnoreHeader = 0;

    // The user interface.
    p.DisplaySpectrum = 1;
    p.AlwaysShowFit = 0;
    p.PauseAfterFit = 0;
    p.FitDelay = 0;
    p.PromptAddPeak = 0;
    p.PromptRemovePeak = 0;
    p.StatusBar = 1;
    p.Toolbar = 1;
    p.MoveMouse = 0;
    p.PlotType = 1;  // histogram
    p.LargePoints = 0;
    p.reportFontSize = 10;
    p.reportFontFace.set("Monospace");
    p.windowWidth = 0;  // 0: the window opens full screen
    p.windowHeight = 0;
    p.windowLeft = 0;
    p.windowTop = 0;

    // Analyser: none configured; 4096 channels for analysers that do not say.
    p.mcaType = 0;
    p.mcaNumber = 1;
    p.mcaPortOrView = 1;
    p.adcNumber = 1;
    p.mcaChannels = 4096;
    p.presetCountTime = 3600;

    p.AppName.set("Normal");
    return p;
}

}  // namespace corvalites
