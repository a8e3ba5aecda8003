#include "colourbox.h"

#include "platform.h"
#include "settingsrecord.h"

#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QWidgetAction>

using namespace Qt::StringLiterals;

namespace qv {

namespace {
constexpr int GridColumns = 8;
constexpr QSize CellSize{18, 18};

QIcon swatch(const QColor &colour, const QSize &size)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    QPainter p(&pixmap);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return QIcon(pixmap);
}
} // namespace

const QList<quint32> &ColourBox::gridColours()
{
    // 0x00BBGGRR: the sixteen basic colours, then lighter tints for row backgrounds.
    static const QList<quint32> colours = {
        0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
        0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
        0xE1FFFF, 0xF0FBFF, 0xDCF8C6, 0xF2E4D7, 0xD7EBFA, 0xE6E0FF, 0xC0C0FF, 0xF0F0F0};
    return colours;
}

ColourBox::ColourBox(Platform &platform, QWidget *parent)
    : QToolButton(parent), m_platform(platform)
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setMinimumWidth(110);
    setIconSize(QSize(80, 14));

    auto *menu = new QMenu(this);
    auto *gridAction = new QWidgetAction(menu);
    auto *grid = new QWidget(menu);
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    const QList<quint32> &colours = gridColours();
    for (int i = 0; i < colours.size(); ++i) {
        const quint32 stored = colours.at(i);
        auto *cell = new QToolButton(grid);
        cell->setAutoRaise(true);
        cell->setIconSize(CellSize);
        cell->setIcon(swatch(colourFromStored(stored), CellSize));
        connect(cell, &QToolButton::clicked, this, [this, menu, stored] {
            menu->close();
            setValue(stored);
        });
        layout->addWidget(cell, i / GridColumns, i % GridColumns);
    }
    gridAction->setDefaultWidget(grid);
    menu->addAction(gridAction);
    menu->addSeparator();
    menu->addAction(u"其他颜色..."_s, this, &ColourBox::chooseOther);
    setMenu(menu);
    updateSwatch();
}

void ColourBox::setValue(quint32 value)
{
    if (value == m_value)
        return;
    m_value = value;
    updateSwatch();
    Q_EMIT valueChanged(value);
}

void ColourBox::chooseOther()
{
    QColor colour = colourFromStored(m_value);
    if (m_platform.chooseColor(this, colour))
        setValue(colourToStored(colour));
}

void ColourBox::updateSwatch()
{
    setIcon(swatch(colourFromStored(m_value), iconSize()));
}

} // namespace qv
