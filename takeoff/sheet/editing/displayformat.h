#pragma once

#include <QString>
#include <Qt>

class QWidget;

namespace qv {

class Platform;
class Sheet;
class SheetModel;
struct SettingsRecord;

// How the sheet is shown: column alignments and the decimals of quantities (both settings
// kept in memory until exit), and where Enter leads.
namespace displayformat {

// The setting that holds the alignment of a sheet column: JSBWType for column 1, XMMCType 2,
// BDSType 3, DWType 5, YYType 6; nullptr for the other columns.
int *alignmentSetting(SettingsRecord &settings, int col);

// Aligns the column (type 1 left, 2 centre, 3 right) and stores the type in its setting.
// Columns without a setting are left alone; false then.
bool alignColumn(SheetModel &model, SettingsRecord &settings, int col, int type);

// One decimal more or fewer (XSW within 0..7): the whole sheet is recomputed with the new
// quantity format. At the limit a box says so and nothing changes. True when changed.
bool addPoint(Sheet &sheet, SettingsRecord &settings, Platform &platform, QWidget *parent);
bool decPoint(Sheet &sheet, SettingsRecord &settings, Platform &platform, QWidget *parent);

// Enter walks through columns 1 to 5 of a row, then to column 1 of the next row.
struct Cell
{
    int col;
    int row;
};
Cell cellAfterEnter(int col, int row);

} // namespace displayformat
} // namespace qv
