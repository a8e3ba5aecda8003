#pragma once

#include <QString>

#include <span>

class QWidget;

namespace qv {
class MainWindow;
namespace test {
class ScriptedPlatform;
}

// One line of a take-off as the picture tool types it; a line without an item is a summary
// row with the position as its title.
struct TakeoffLine
{
    const char16_t *position, *item, *expression, *unit, *reference = nullptr;
};
// Types the lines into the sheet from `row` on and returns the row after the last.
int typeTakeoff(MainWindow &form, int row, std::span<const TakeoffLine> lines);

// Saves a picture of w as folder/name.png.
void save(QWidget *w, const QString &folder, const QString &name);

// Pictures of each group of windows, made from the filled main window. One file each.
void shotsSettings(MainWindow &form, test::ScriptedPlatform &platform, const QString &out);
void shotsHelp(MainWindow &form, test::ScriptedPlatform &platform, const QString &out);
void shotsShapes(MainWindow &form, test::ScriptedPlatform &platform, const QString &out);
void shotsDesktop(MainWindow &form, test::ScriptedPlatform &platform, const QString &out);

} // namespace qv
