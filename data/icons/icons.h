#pragma once

#include <QIcon>
#include <QString>

namespace qv {

// An icon by its freedesktop name ("document-open", "qv-summary-row"): from the desktop's own
// icon theme when it has the name, otherwise from the icons built into the program, drawn for
// 16, 22 and 32 pixels and sharp on high-density screens. Null when neither has the name.
QIcon themeIcon(const QString &name);

// The built-in icon alone, whatever the desktop's theme holds.
QIcon builtinIcon(const QString &name);

// The window icon of one of the programs: "qv-takeoff", "qv-metalbook", "qv-anchorlen".
QIcon programIcon(const QString &name);

} // namespace qv
