#include "palette.h"

#include <QToolButton>

using namespace Qt::StringLiterals;

namespace qv {

QStringList specialCharacters()
{
    // √ is listed twice on purpose: the palette has it in the fourth and in the eighth row.
    return u"① ② ③ ④ ⑤ ⑥ ⑦ ⑧ ⑨ ⑩ ≤ ≥ ÷ ± ≈ ≠ × Ω π ∑ ‰ ℃ ￥ ㎡ ⅰ ⅱ ⅲ ⅳ ⅴ ⅵ ⅶ ⅷ ⅸ ⅹ √ ∞ "
           u"Ⅰ Ⅱ Ⅲ Ⅳ Ⅴ Ⅵ Ⅶ Ⅷ Ⅸ Ⅹ Ⅺ Ⅻ ⑴ ⑵ ⑶ ⑷ ⑸ ⑹ ⑺ ⑻ ⑼ ⑽ ⑾ ⑿ α β γ δ ε ζ η θ ξ σ ρ τ "
           u"￡ § μ υ λ д г ω Φ φ ∵ ∴ ↑ ↓ ← → 【 】 〖 〗 ∠ √ ● ○ ◎ ◇ ◆ □ ■ △ ▲ ※ ∪ ∩ Θ ⊙"_s
        .split(u' ', Qt::SkipEmptyParts);
}

QStringList functionEntries()
{
    return {u"sin()[正弦]"_s,     u"cos()[余弦]"_s,     u"tan()[正切]"_s,
            u"arcsin()[反正弦]"_s, u"arccos()[反余弦]"_s, u"arctan()[反正切]"_s,
            u"^[方]"_s,           u"jw()[取整进一]"_s,   u"round()[四舍五入]"_s,
            u"trunc()[取整]"_s,    u"abs()[绝对值]"_s,    u"sqr()[平方]"_s,
            u"sqrt()[开方]"_s,     u"YMJ()[圆面积]"_s,    u"YZC()[圆周长]"_s};
}

WrapLayout::WrapLayout(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

WrapLayout::~WrapLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void WrapLayout::addItem(QLayoutItem *item) { m_items.append(item); }
int WrapLayout::count() const { return int(m_items.size()); }

QLayoutItem *WrapLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *WrapLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations WrapLayout::expandingDirections() const { return {}; }
bool WrapLayout::hasHeightForWidth() const { return true; }

int WrapLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), true);
}

void WrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

QSize WrapLayout::sizeHint() const
{
    // One row of everything: the widest the layout ever wants to be.
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : m_items) {
        width += item->sizeHint().width();
        height = qMax(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize WrapLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int WrapLayout::doLayout(const QRect &rect, bool testOnly) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem *item : m_items) {
        const QSize size = item->sizeHint();
        if (x + size.width() > area.right() + 1 && lineHeight > 0) {
            x = area.x();
            y += lineHeight;
            lineHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width();
        lineHeight = qMax(lineHeight, size.height());
    }
    return y + lineHeight - rect.y() + m.bottom();
}

PaletteToolbar::PaletteToolbar(QWidget *parent) : QWidget(parent), m_layout(new WrapLayout(this))
{
}

void PaletteToolbar::clear()
{
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

QToolButton *PaletteToolbar::addButton(const QString &caption, QSize fixedSize)
{
    auto *button = new QToolButton(this);
    button->setAutoRaise(true);
    // A click must leave the keyboard focus where the text is to go.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // "&" in a label is text, not a mnemonic.
    button->setText(QString(caption).replace(u"&"_s, u"&&"_s));
    button->setMinimumSize(MinButtonWidth, MinButtonHeight);
    const QSize hint = fixedSize.isValid() ? fixedSize : button->sizeHint();
    button->setFixedSize(qMax(hint.width(), MinButtonWidth), qMax(hint.height(), MinButtonHeight));
    button->setProperty("caption", caption);
    connect(button, &QToolButton::clicked, this, [this, caption] { Q_EMIT buttonClicked(caption); });
    m_layout->addWidget(button);
    button->show();
    return button;
}

QList<QToolButton *> PaletteToolbar::buttons() const
{
    QList<QToolButton *> list;
    for (int i = 0; i < m_layout->count(); ++i)
        if (auto *b = qobject_cast<QToolButton *>(m_layout->itemAt(i)->widget()))
            list.append(b);
    return list;
}

int PaletteToolbar::buttonCount() const { return m_layout->count(); }

QSize PaletteToolbar::wrappedSize(int maxWidth) const
{
    const QSize one = m_layout->sizeHint();
    const int width = qMin(one.width(), maxWidth);
    return QSize(width, m_layout->heightForWidth(width));
}

} // namespace qv
