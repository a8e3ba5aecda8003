-- The shape library. A shape's id is never reused, so that parameters and formulas left
-- behind by a deleted shape never attach to a new one.
CREATE TABLE CSPoly (
  PolyID    INTEGER PRIMARY KEY AUTOINCREMENT,
  PolyName  TEXT,
  PolyImage BLOB,
  PolyType  INTEGER
);

CREATE TABLE CSPolyParam (
  PolyID    INTEGER,
  ParamID   INTEGER,
  ParamName TEXT,
  DefVal    DOUBLE,
  InputMode INTEGER,
  OrderNum  INTEGER
);
CREATE INDEX CSPolyParam_PolyID ON CSPolyParam (PolyID);

CREATE TABLE CSPolyRetVal (
  PolyID          INTEGER,
  RetValID        INTEGER,
  RetValName      TEXT,
  RetValFunc      TEXT,
  CalcResult      DOUBLE,
  FullCalcFormula TEXT
);
CREATE INDEX CSPolyRetVal_PolyID ON CSPolyRetVal (PolyID);
