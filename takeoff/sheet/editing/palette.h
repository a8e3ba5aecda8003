#pragma once

#include <QLayout>
#include <QList>
#include <QStringList>
#include <QWidget>

class QToolButton;

namespace qv {

// The palette contents: 108 special characters (shown 9 rows of 12) and 15 function entries
// whose bracketed part is only an explanation on the button.
QStringList specialCharacters();
QStringList functionEntries();

// Lays its items out left to right and wraps them to the width it is given.
class WrapLayout : public QLayout
{
public:
    explicit WrapLayout(QWidget *parent = nullptr);
    ~WrapLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int doLayout(const QRect &rect, bool testOnly) const;
    QList<QLayoutItem *> m_items;
};

// One palette page's toolbar: a wrapping row of buttons, each at least 25 × 23 pixels,
// showing its text as caption.
class PaletteToolbar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MinButtonWidth = 25;
    static constexpr int MinButtonHeight = 23;

    explicit PaletteToolbar(QWidget *parent = nullptr);

    void clear();
    // A button sized to its caption, or to `fixedSize` when that is valid (never below the
    // minimum).
    QToolButton *addButton(const QString &caption, QSize fixedSize = {});
    QList<QToolButton *> buttons() const;
    int buttonCount() const;
    // The size the toolbar takes when wrapped to at most `maxWidth` pixels.
    QSize wrappedSize(int maxWidth) const;

Q_SIGNALS:
    void buttonClicked(const QString &caption);

private:
    WrapLayout *m_layout;
};

} // namespace qv
