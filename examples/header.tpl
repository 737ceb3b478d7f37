Gamma spectrometry results, ?VERS
Database started ?DNOW        ?TNOW
Uncertainties in percent at the activity sigma; GPS @ columns in gammas per second; activities in ?ORTE
