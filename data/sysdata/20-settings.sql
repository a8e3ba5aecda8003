-- The settings of takeoff: one record, read at start-up and edited in place.
CREATE TABLE SysSets (
  BZDW         TEXT,
  WorkPath     TEXT,
  IsAutoSave   BOOLEAN NOT NULL DEFAULT 0,
  AutoSaveM    INTEGER,
  HDR          TEXT,
  JSR          TEXT,
  IsPrintNA    BOOLEAN NOT NULL DEFAULT 0,
  NetAdr       TEXT,
  PrintDate    INTEGER,
  NRHColor     INTEGER,
  HZHColor     INTEGER,
  ACHColor     INTEGER,
  CWHColor     INTEGER,
  btGCXMMC     TEXT,
  btJSDWMC     TEXT,
  btHDR        TEXT,
  btJSR        TEXT,
  btJSBW       TEXT,
  btXMMC       TEXT,
  btJSBDS      TEXT,
  btDW         TEXT,
  btYY         TEXT,
  btJSG        TEXT,
  PrintContent TEXT,
  JSBWType     INTEGER,
  XMMCType     INTEGER,
  BDSType      INTEGER,
  DWType       INTEGER,
  YYType       INTEGER,
  XSW          INTEGER,
  InsertBDS    TEXT,
  FilePath1    TEXT,
  FilePath2    TEXT,
  FilePath3    TEXT,
  FilePath4    TEXT,
  -- Whether a save confirms itself with a box (1) or a line in the status bar (0). Added
  -- later: a system database without it reads as 1 and gets it at the next settings store.
  SaveNotice   BOOLEAN NOT NULL DEFAULT 1
);

-- Colours are 0x00BBGGRR, or a system colour (top bits set, index in the low byte):
--   content rows  white                            0x00FFFFFF =   16777215
--   summary rows  inactive caption gradient (28)   0xFF00001C =  -16777188
--   current row   tooltip background (24)          0xFF000018 =  -16777192
--   faulty rows   red                              0x000000FF =        255
-- Alignments: 1 left, 2 centre, 3 right.
INSERT INTO SysSets (
  BZDW, WorkPath, IsAutoSave, AutoSaveM, HDR, JSR, IsPrintNA, NetAdr, PrintDate,
  NRHColor, HZHColor, ACHColor, CWHColor,
  btGCXMMC, btJSDWMC, btHDR, btJSR, btJSBW, btXMMC, btJSBDS, btDW, btYY, btJSG,
  PrintContent, JSBWType, XMMCType, BDSType, DWType, YYType, XSW, InsertBDS,
  FilePath1, FilePath2, FilePath3, FilePath4)
VALUES (
  '', '', 0, 10, '', '', 0, '', 1,
  16777215, -16777188, -16777192, 255,
  '工程名称', '建设单位名称', '核对人', '计算人', '计算部位', '项目名称', '计算表达式', '单位', '引用',
  '工  程  量  计  算  稿',
  '1', 1, 1, 1, 2, 2, 2, '',
  '空', '空', '空', '空');
