                    Analysis Parameters
                    ===================

Application            : ?APPL             Defaults file: ?DEFN
Dead time warning (%)  : ?MAXD

Peak search
  Channels             : ?STAR  to ?STOP
  Discriminator        : ?PKSD   Smoothing: ?PKSS
  Library search       : ?PLIB
  Auxiliary peaks file : ?AUXP

Peak fitting
  Area sigma           : ?PSIG   Maximum area uncertainty (%): ?MAXP
  Region end channels  : ?ENDC   Peak separation factor: ?PKSF
  Maximum width change : ?MAXW
?ITSP  Iterative position fitting of single peaks
?ITMU  Iterative position fitting of multiplets
?ITWI  Iterative width fitting
?ITTA  Iterative tailing fitting
  ?CONT
?511D  Double width tried at 511 keV
  New peak discriminator: ?NPKD
  Background file      : ?BKGF
?UNLP  Unconditional reporting of library inserted peaks
?ASUM  Peak areas by summation

Quantitative analysis
  Analysis library     : ?ALIB
?SLIB  Cascade summing library used
  Energy tolerance     : ?ETOL   Minimum confidence: ?CONF
  Activity sigma       : ?ASIG   Maximum activity uncertainty (%): ?MAXA
?UPPK  Only the principal peak is used for activity
?ICUN  Calibration uncertainty is not included
?ACCH  Activity consistency check
?ACTR  Reported activities are rounded
?INTE  Interpolated efficiencies
?DCEN  Density correction
?GCEN  Geometry correction factors
  Activity units       : ?ACTU  factor ?ACFA
  LOD check threshold  : ?LODC
  LOD library          : ?LLIB
  LOD type             : ?LODD
  LOD sigma            : ?LSIG

Data directory         : ?DATD
Spectrum directory     : ?SPCD
