-- Project tables. SysData.qvg doubles as the template of every new project file, so these
-- tables are created here empty (ProjectInfo with its one record) and filled in the copy.

-- One record per stored sheet row, in sheet order: no key, records come back in append order.
CREATE TABLE data (
  Position  TEXT,
  XMMC      TEXT,
  JSBDS     TEXT,
  dw        TEXT,
  YinYong   TEXT,
  gcl       DOUBLE,
  type      INTEGER,
  IsError   BOOLEAN NOT NULL DEFAULT 0
);

-- Exactly one record, edited in place.
CREATE TABLE ProjectInfo (
  JSDW       TEXT,
  Name       TEXT,
  CreateDate DATETIME,
  ModifyDate DATETIME
);
INSERT INTO ProjectInfo (JSDW, Name, CreateDate, ModifyDate) VALUES ('', '', NULL, NULL);

-- Rows prepared for the report, refilled before each print. "Index" holds the running
-- number as text.
CREATE TABLE PrintData (
  "Index"  TEXT,
  Position TEXT,
  XMMC     TEXT,
  JSBDS    TEXT,
  dw       TEXT,
  YinYong  TEXT,
  gcl      DOUBLE
);
