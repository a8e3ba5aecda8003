#include "inputbox.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace qv {

namespace {
constexpr int MinimumWidth = 250;
}

InputBoxDialog::InputBoxDialog(const QString &caption, const QString &prompt,
                               const QString &initial, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"InputBoxForm"_s);
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setModal(true);

    m_prompt = new QLabel(prompt, this);
    m_prompt->setWordWrap(true);
    QFont promptFont(u"宋体"_s);
    promptFont.setPixelSize(14);
    m_prompt->setFont(promptFont);

    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    m_edit = new QLineEdit(initial, frame);
    m_edit->setObjectName(u"Edit1"_s);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(m_edit);

    m_ok = new QPushButton(u"确 认(&O)"_s, this);
    m_cancel = new QPushButton(u"取 消(&C)"_s, this);
    // Enter in the edit is handled by the edit's own filter; once a button has the focus,
    // Enter presses that button.
    m_ok->setAutoDefault(true);
    m_cancel->setAutoDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    // Ten pixels either side: the box is the prompt's width plus 20.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(m_prompt);
    layout->addWidget(frame);
    layout->addLayout(buttons);

    // The box grows with a long prompt: the label's one-line width plus 20, at least 250.
    // A little slack over the text's advance: word wrapping rounds glyph widths up.
    const int labelWidth = m_prompt->fontMetrics().horizontalAdvance(prompt) + 4;
    int width = labelWidth + 20 > MinimumWidth ? labelWidth + 20 : MinimumWidth;
    if (const QScreen *screen = this->screen()) {
        const int available = screen->availableGeometry().width() - 40;
        if (available > MinimumWidth && width > available)
            width = available;
    }
    setFixedWidth(width);
    m_edit->installEventFilter(this);
}

QString InputBoxDialog::text() const { return m_edit->text(); }

void InputBoxDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    adjustSize();
    setFixedHeight(sizeHint().height());
    if (const QScreen *screen = this->screen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    m_edit->setFocus();
    m_edit->selectAll();
}

bool InputBoxDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QString t = m_edit->text();
            const bool wholeSelected = !t.isEmpty() && m_edit->hasSelectedText()
                                       && m_edit->selectionStart() == 0
                                       && m_edit->selectedText() == t;
            if (wholeSelected) {
                m_edit->deselect();
                m_edit->setCursorPosition(int(t.size()));
                return true;
            }
            m_ok->setFocus();
            bool isNumber = false;
            t.trimmed().toDouble(&isNumber);
            if (isNumber)
                m_ok->click();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            m_cancel->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString InputBox(const QString &caption, const QString &prompt, const QString &initial,
                 QWidget *parent)
{
    InputBoxDialog box(caption, prompt, initial, parent);
    if (box.exec() == QDialog::Accepted)
        return box.text();
    return {};
}

} // namespace qv
