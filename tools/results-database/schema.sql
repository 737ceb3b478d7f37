-- The results database: one SampleInfo row per analysed spectrum, with its
-- Activities and PeakData rows; Nuclides and Energies say what to record and
-- are the laboratory's to edit. Plain SQL that SQLite and PostgreSQL both
-- take; identifiers are quoted so that they keep their case ("User" is also
-- a reserved word).
CREATE TABLE "SampleInfo" (
    "ID" INTEGER PRIMARY KEY,
    "Filename" VARCHAR(32), "Version" VARCHAR(32),
    "AnlDate" DATE, "AnlTime" TIME,
    "Title" VARCHAR(48), "SamLocat" VARCHAR(32), "SamID" VARCHAR(16), "SamType" VARCHAR(16),
    "SampleNum" INTEGER, "User" VARCHAR(24), "DetNum" INTEGER, "GeomNum" INTEGER,
    "LiveTime" DOUBLE PRECISION, "TrueTime" DOUBLE PRECISION, "DeadTime" DOUBLE PRECISION,
    "SampleDate" DATE, "SampleTime" TIME, "CollectDate" DATE, "CollectTime" TIME,
    "SaveDate" DATE, "SaveTime" TIME, "DecayDays" INTEGER, "DecayMins" INTEGER,
    "SampleSize" DOUBLE PRECISION, "SizeUnits" VARCHAR(4),
    "SampleWht" DOUBLE PRECISION, "WeightUnits" VARCHAR(4),
    "GeomDesc" VARCHAR(40), "DetectorFile" INTEGER,
    "EnergyDate" DATE, "EnergyTime" TIME, "ShapeDate" DATE, "ShapeTime" TIME,
    "EffDate" DATE, "EffTime" TIME,
    "ActivityUnits" VARCHAR(4), "OrtecUnits" VARCHAR(16),
    "CalibUncert" DOUBLE PRECISION, "SampleUncert" DOUBLE PRECISION,
    "PeaksLib" VARCHAR(32), "BkgFile" VARCHAR(16), "BkgDesc" VARCHAR(48),
    "BkgDate" DATE, "BkgTime" TIME, "BkgSpec" VARCHAR(32),
    "AnlLibrary" VARCHAR(32), "LODLibrary" VARCHAR(32),
    "EnergyTol" DOUBLE PRECISION, "FitSigma" DOUBLE PRECISION,
    "ActSigma" DOUBLE PRECISION, "LODSigma" DOUBLE PRECISION,
    "GoemCorr" INTEGER, "GoemCorrFile" VARCHAR(34), "DensCorr" INTEGER,
    "MainPeakOnly" INTEGER, "UseCalUncert" INTEGER, "AreaBySum" INTEGER,
    "RoundActs" INTEGER, "InterpolatedEff" INTEGER
);
CREATE TABLE "Activities" (
    "SampleNum" INTEGER NOT NULL REFERENCES "SampleInfo" ("ID"),
    "Nuclide" VARCHAR(8),
    "ActivityNow" DOUBLE PRECISION, "Activity" DOUBLE PRECISION, "Uncertainty" DOUBLE PRECISION
);
CREATE TABLE "Nuclides" ("ID" INTEGER PRIMARY KEY, "Nuclide" VARCHAR(8));
CREATE TABLE "Energies" ("ID" INTEGER PRIMARY KEY, "Energy" DOUBLE PRECISION);
CREATE TABLE "PeakData" (
    "SampleNum" INTEGER NOT NULL REFERENCES "SampleInfo" ("ID"),
    "Energy" DOUBLE PRECISION, "Channel" DOUBLE PRECISION, "FWHM" DOUBLE PRECISION,
    "GammasPerSec" DOUBLE PRECISION, "UnCert" DOUBLE PRECISION
);
CREATE INDEX "ActivitiesBySample" ON "Activities" ("SampleNum");
CREATE INDEX "PeakDataBySample" ON "PeakData" ("SampleNum");

-- A start for the lists: the nuclides and lines of the example soils.
INSERT INTO "Nuclides" ("ID", "Nuclide") VALUES
    (1, 'K-40'), (2, 'Cs-137'), (3, 'Pb-210'), (4, 'Th-234'), (5, 'Ra-226'),
    (6, 'Pb-214'), (7, 'Bi-214'), (8, 'Ac-228'), (9, 'U-235'), (10, 'Am-241'),
    (11, 'Co-60'), (12, 'Be-7');
INSERT INTO "Energies" ("ID", "Energy") VALUES
    (1, 46.5), (2, 63.3), (3, 186.2), (4, 351.9), (5, 609.3), (6, 661.7), (7, 1460.8);
