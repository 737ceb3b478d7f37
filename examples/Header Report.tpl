Spectrum ?SPCF                            Sample ?SAMN    ?TITL
Counted  ?DCOL        ?TCOL   Live ?LTIM   s  Detector ?DETN  Geometry ?GEON
