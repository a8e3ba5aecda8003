#include "icons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

// Sizes the icons are asked for at 1x and 2x (menus 16, toolbars 22 and 24, tree 16) and the
// drawing each is rendered from: a size's own drawing, or twice the drawing of half its size,
// so that lines stay on whole pixels.
struct Rendering
{
    int pixels;
    int drawing;
};
constexpr Rendering kRenderings[] = {{16, 16}, {22, 22}, {24, 22}, {32, 32},
                                     {44, 22}, {48, 22}, {64, 32}};

QString drawingFile(const QString &name, int size)
{
    const QString sized = u":/icons/%1/%2.svg"_s.arg(size).arg(name);
    if (QFile::exists(sized))
        return sized;
    return {};
}

QPixmap render(const QString &file, int pixels)
{
    QSvgRenderer renderer(file);
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

} // namespace

QIcon builtinIcon(const QString &name)
{
    static QHash<QString, QIcon> cache;
    const auto cached = cache.constFind(name);
    if (cached != cache.cend())
        return *cached;

    QIcon icon;
    const QString app = u":/icons/apps/%1.svg"_s.arg(name);
    if (QFile::exists(app)) {
        icon = QIcon(app);
    } else {
        QHash<int, QString> drawings;
        for (int size : {16, 22, 32}) {
            const QString file = drawingFile(name, size);
            if (!file.isEmpty())
                drawings.insert(size, file);
        }
        if (!drawings.isEmpty()) {
            for (const Rendering &r : kRenderings) {
                QString file = drawings.value(r.drawing);
                // A missing size is drawn from the nearest drawing there is.
                for (int d = 1; file.isEmpty(); ++d)
                    file = drawings.value(r.drawing + d, drawings.value(r.drawing - d));
                icon.addPixmap(render(file, r.pixels));
            }
        }
    }
    cache.insert(name, icon);
    return icon;
}

QIcon themeIcon(const QString &name)
{
    return QIcon::fromTheme(name, builtinIcon(name));
}

QIcon programIcon(const QString &name)
{
    return builtinIcon(name);
}

} // namespace qv
