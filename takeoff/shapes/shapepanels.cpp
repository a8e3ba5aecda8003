#include "shapepanels.h"

#include <QEvent>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv {

// One panel: the picture (and the name box), framed in the mark colour when current.
class ShapePanel : public QFrame
{
public:
    ShapePanel(const ShapePanelGrid::Look &look, QWidget *parent) : QFrame(parent), m_look(look)
    {
        setFixedSize(look.panel);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(1);
        if (look.nameBox) {
            auto *row = new QHBoxLayout;
            row->setSpacing(4);
            auto *label = new QLabel(u"名称"_s, this);
            name = new QLineEdit(this);
            name->setFixedWidth(158);
            row->addWidget(label);
            row->addWidget(name);
            row->addStretch(1);
            layout->addLayout(row);
            auto *pictureRow = new QHBoxLayout;
            pictureRow->setSpacing(4);
            auto *pictureLabel = new QLabel(u"图形"_s, this);
            pictureLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            picture = new QLabel(this);
            pictureRow->addWidget(pictureLabel);
            pictureRow->addWidget(picture);
            pictureRow->addStretch(1);
            layout->addLayout(pictureRow, 1);
        } else {
            picture = new QLabel(this);
            layout->addWidget(picture, 1, Qt::AlignCenter);
        }
        picture->setFixedSize(look.picture);
        picture->setAlignment(Qt::AlignCenter);
        picture->setAutoFillBackground(true);
        QPalette p = picture->palette();
        p.setColor(QPalette::Window, Qt::white);
        picture->setPalette(p);
    }

    void setMarked(bool on)
    {
        m_marked = on;
        update();
    }

    QLabel *picture = nullptr;
    QLineEdit *name = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QFrame::paintEvent(event);
        QPainter painter(this);
        QPen pen(m_marked ? m_look.mark : palette().color(QPalette::Mid));
        pen.setWidth(m_marked ? 3 : 1);
        painter.setPen(pen);
        const int inset = m_marked ? 1 : 0;
        painter.drawRect(rect().adjusted(inset, inset, -1 - inset, -1 - inset));
    }

private:
    ShapePanelGrid::Look m_look;
    bool m_marked = false;
};

ShapePanelGrid::ShapePanelGrid(const Look &look, QWidget *parent)
    : QScrollArea(parent), m_look(look)
{
    m_body = new QWidget;
    m_grid = new QGridLayout(m_body);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);
    m_grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidget(m_body);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);
    // A narrow bar, so that the visible panels and the bar fit the dialogs' fixed widths.
    verticalScrollBar()->setStyleSheet(u"QScrollBar:vertical { width: 12px; }"_s);
    verticalScrollBar()->setSingleStep(look.panel.height());
    setFixedSize(look.columns * look.panel.width() + 12, look.rows * look.panel.height());
}

void ShapePanelGrid::setItems(const QList<Item> &items, int current)
{
    for (ShapePanel *p : std::as_const(m_panels))
        delete p;
    m_panels.clear();
    m_current = -1;
    for (int i = 0; i < items.size(); ++i) {
        auto *panel = new ShapePanel(m_look, m_body);
        panel->picture->setPixmap(scaledPicture(items.at(i).image, m_look.picture));
        panel->installEventFilter(this);
        panel->picture->installEventFilter(this);
        if (panel->name) {
            panel->name->setText(items.at(i).name);
            panel->name->installEventFilter(this);
            connect(panel->name, &QLineEdit::editingFinished, this, [this, panel] {
                if (panel->name->isModified()) {
                    panel->name->setModified(false);
                    Q_EMIT nameEdited(int(m_panels.indexOf(panel)), panel->name->text());
                }
            });
        }
        panel->setToolTip(items.at(i).name);
        m_grid->addWidget(panel, i / m_look.columns, i % m_look.columns);
        panel->show();
        m_panels.append(panel);
    }
    setCurrent(current);
}

void ShapePanelGrid::setCurrent(int index)
{
    if (index < 0 || index >= m_panels.size())
        index = m_panels.isEmpty() ? -1 : 0;
    if (m_current >= 0 && m_current < m_panels.size())
        m_panels[m_current]->setMarked(false);
    m_current = index;
    if (index >= 0) {
        m_panels[index]->setMarked(true);
        ensureWidgetVisible(m_panels[index], 0, 0);
    }
}

void ShapePanelGrid::setImage(int index, const QByteArray &image)
{
    if (index >= 0 && index < m_panels.size())
        m_panels[index]->picture->setPixmap(scaledPicture(image, m_look.picture));
}

QWidget *ShapePanelGrid::panel(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels[index] : nullptr;
}

QLabel *ShapePanelGrid::picture(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels[index]->picture : nullptr;
}

QLineEdit *ShapePanelGrid::nameBox(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels[index]->name : nullptr;
}

QPixmap ShapePanelGrid::scaledPicture(const QByteArray &image, const QSize &frame)
{
    QImage decoded;
    if (image.isEmpty() || !decoded.loadFromData(image))
        return {};
    return QPixmap::fromImage(
            decoded.scaled(frame, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

bool ShapePanelGrid::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick
        || type == QEvent::FocusIn) {
        int index = -1;
        bool onPicture = false;
        for (int i = 0; i < m_panels.size(); ++i) {
            ShapePanel *p = m_panels.at(i);
            if (watched == p || watched == p->picture || watched == p->name) {
                index = i;
                onPicture = watched == p->picture;
                break;
            }
        }
        if (index >= 0) {
            if (type == QEvent::FocusIn) {
                if (index != m_current)
                    Q_EMIT panelClicked(index);
            } else if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                if (type == QEvent::MouseButtonPress) {
                    Q_EMIT panelClicked(index);
                    if (onPicture)
                        Q_EMIT pictureClicked(index);
                } else if (onPicture) {
                    Q_EMIT pictureDoubleClicked(index);
                }
            }
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace qv
