Gamma spectrometry results, Corvalites ?VERS
Database started ?DNOW        ?TNOW
Activities in ?ORTE, uncertainties in percent at the activity sigma; GPS @ columns in gammas per second
