#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QScrollArea>
#include <QSize>

class QGridLayout;
class QLabel;
class QLineEdit;

namespace qv {

class ShapePanel;

// The picture list of the shape dialogs: one panel per shape, a fixed number of columns,
// scrolling vertically through the rest; the current panel is framed in the mark colour.
// In the editor's form each panel also has a name box (label "名称") above its picture
// (label "图形").
class ShapePanelGrid : public QScrollArea
{
    Q_OBJECT
public:
    struct Look
    {
        int columns = 3;
        int rows = 3;           // rows visible at a time
        QSize panel{154, 101};  // one panel
        QSize picture{150, 96}; // the frame the picture is scaled into
        QColor mark = Qt::red;
        bool nameBox = false;
    };
    struct Item
    {
        QString name;
        QByteArray image; // the bytes of a .bmp file
    };

    explicit ShapePanelGrid(const Look &look, QWidget *parent = nullptr);

    void setItems(const QList<Item> &items, int current);
    int count() const { return int(m_panels.size()); }
    int current() const { return m_current; }
    void setCurrent(int index);
    void setImage(int index, const QByteArray &image);

    // The panel's widgets (for tests and for the dialogs' own wiring).
    QWidget *panel(int index) const;
    QLabel *picture(int index) const;
    QLineEdit *nameBox(int index) const;

    // The decoded picture scaled into `frame`, keeping its proportions; a null pixmap when the
    // bytes are no picture.
    static QPixmap scaledPicture(const QByteArray &image, const QSize &frame);

Q_SIGNALS:
    void panelClicked(int index);
    void pictureClicked(int index);
    void pictureDoubleClicked(int index);
    void nameEdited(int index, const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Look m_look;
    QWidget *m_body = nullptr;
    QGridLayout *m_grid = nullptr;
    QList<ShapePanel *> m_panels;
    int m_current = -1;
};

} // namespace qv
