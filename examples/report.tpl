                     Gamma Spectrometry Analysis Report
                     ==================================

Spectrum file     : ?SPCF                            Printed: ?DNOW       ?TNOW
Sample title      : ?TITL
Sample number     : ?SAMN    Sample ID: ?SIDE            Type: ?STYP
Location          : ?SLOC
Analysed by       : ?USER

Detector          : ?DETN  Geometry: ?GEON  MCA: ?MCAN  ADC: ?ADCN
Calibration file  : ?DETF
?SPCC                Calibration stored with the spectrum is used
Geometry          : ?GEOD
Sample size       : ?SAMS           Weight: ?SAMW
Correction factor : ?CFAC      Sampling uncertainty: ?SAMU %  Calibration uncertainty: ?CALU %

Sampled           : ?DSAM        ?TSAM
Counting started  : ?DCOL        ?TCOL
Decay interval    : ?DCYD  days ?DCYM minutes
Live time         : ?LTIM   s   Real time: ?TTIM   s   Dead time: ?DTIM  %

Energy calibration     : ?DENC        ?TENC
Shape calibration      : ?DSHP        ?TSHP
Efficiency calibration : ?DEFC        ?TEFC
Pulser calibration     : ?DATP        ?TIMP  FWHM ?PFWH keV
Pulser peak FWHM now   : ?PCFW keV
Pulser gain correction : peak moved ?PCHU channels up
Pulser gain correction : peak moved ?PCHD channels down
Pulser count-rate correction applied: ?PCOR %
Background spectrum    : ?BKGS         ?BTTL
Background counted     : ?BKGD        ?BKGT  live time ?BKGL  s
Geometry correction    : ?GEOF
?GEOM                   Counting geometry correction factors were applied
?DENS                   A density correction was applied
Density correction NOT applied : ?NODC
Geometry correction NOT applied: ?NOGC
?NOPK                   Warning: no pulser peak was found

Activities at the sample date (uncertainties at the activity sigma)

Activity units    : ?ORTE

Nuclide   Conf.  Activity        +/-%   Decay corrected   +/-
?ACTS
%-9s %5.2f  %11.4e  %5.1f   %11.4e  %11.4e

?UNPK  Significant unidentified peaks were found: see the Activity Report.

?LODR
Limits of detection: ?LODD

Nuclide   Limit          Decay corrected
?LODS
%-8s  %11.4e    %11.4e

