?SPCF                            ?TITL
Live ?LTIM   s  Real ?TTIM   s  Collected ?DCOL       ?TCOL
