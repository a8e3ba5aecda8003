#pragma once

#include <QString>

class QWidget;

namespace qv {
class TFCMainForm;
namespace test {
class ScriptedPlatform;
}

// Saves a picture of w as folder/name.png.
void save(QWidget *w, const QString &folder, const QString &name);

// Pictures of each group of windows, made from the filled main window. One file each.
void shotsSettings(TFCMainForm &form, test::ScriptedPlatform &platform, const QString &out);
void shotsHelp(TFCMainForm &form, test::ScriptedPlatform &platform, const QString &out);
void shotsShapes(TFCMainForm &form, test::ScriptedPlatform &platform, const QString &out);
void shotsDesktop(TFCMainForm &form, test::ScriptedPlatform &platform, const QString &out);

} // namespace qv
