#include "anchoragewindow.h"

#include "anchorrules.h"
#include "currentcodewindow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace qv::anchor {

QString applicationTitle()
{
    return u"Qelvo钢筋锚固计算器"_s;
}

namespace {

bool isLatinLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Text a key press would type: printable characters only (no Backspace, Enter, Ctrl+V...).
QString typedText(const QKeyEvent *key)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    QString text = key->text();
    for (QChar c : text) {
        if (!c.isPrint())
            return {};
    }
    return text;
}

constexpr int kSongAscent = 11;

// The window's layout was drawn for 宋体, whose 12-pixel glyphs sit 11 pixels above the
// baseline; the CJK faces used in its place ascend further, so their captions would touch
// the boxes below them. Keeping the baseline where 宋体 has it keeps the layout intact.
QLabel *addCaption(QWidget *group, const QString &text, QPoint pos)
{
    auto *caption = new QLabel(text, group);
    caption->ensurePolished();
    caption->adjustSize();
    // A caption wider than its place in the face at hand keeps clear of the group's frame
    // (measured by its text layout, which includes the fallback faces of the Chinese glyphs).
    QTextLayout layout(text, caption->font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(10000);
    const int textWidth = int(std::ceil(line.naturalTextWidth()));
    layout.endLayout();
    caption->resize(std::max(caption->width(), textWidth + 2), caption->height());
    const int right = group->width() - 8;
    const int x = std::max(0, std::min(pos.x(), right - caption->width()));
    caption->move(x, pos.y() + kSongAscent - caption->fontMetrics().ascent());
    return caption;
}

// 宋体 where it is installed, otherwise the Song-style face of the CJK fonts: asked of the
// font database because the system's own substitute for a missing 宋体 has no CJK glyphs.
QFont songFont()
{
    QFont font;
    const QStringList families = QFontDatabase::families();
    for (const QString &family :
         {u"SimSun"_s, u"宋体"_s, u"Noto Serif CJK SC"_s, u"Noto Sans CJK SC"_s}) {
        if (families.contains(family, Qt::CaseInsensitive)) {
            font.setFamily(family);
            break;
        }
    }
    font.setPixelSize(12);
    return font;
}

// A group box whose caption sits on its frame line, 6 pixels below the top, as on the
// desktop the window was laid out for; the positions inside the groups count on it.
class CaptionedGroup : public QGroupBox
{
public:
    CaptionedGroup(const QString &title, QWidget *parent)
        : QGroupBox(title, parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect frame = rect().adjusted(0, 6, -1, -1);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::Light));
        painter.drawRect(frame.adjusted(1, 1, 0, 0));

        const QFontMetrics metrics(font());
        const QRect caption(7, 0, metrics.horizontalAdvance(title()) + 4, 14);
        painter.fillRect(caption, palette().window());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(caption.left() + 2, kSongAscent, title());
    }
};

// The open list shows its longest entry in full; the control keeps its laid-out width.
void widenPopup(QComboBox *list)
{
    QAbstractItemView *view = list->view();
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
        widest = std::max(widest, view->sizeHintForIndex(list->model()->index(i, 0)).width());
    const int scrollBar = list->count() > list->maxVisibleItems()
                              ? view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view)
                              : 0;
    view->setMinimumWidth(widest + scrollBar + 2 * view->frameWidth() + 4);
}

} // namespace

AnchorageWindow::AnchorageWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint)
{
    initialize();
}

QComboBox *AnchorageWindow::addList(QWidget *group, const char *name, const QString &label,
                                    QPoint labelPos, QRect geometry, const QStringList &items)
{
    QLabel *caption = addCaption(group, label, labelPos);

    auto *list = new QComboBox(group);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(geometry);
    list->addItems(items);
    list->setMaxVisibleItems(8);
    widenPopup(list);
    list->installEventFilter(this);
    list->view()->installEventFilter(this);
    caption->setBuddy(list);
    return list;
}

QLineEdit *AnchorageWindow::addEdit(QWidget *group, const char *name, const QString &label,
                                    QPoint labelPos, QRect geometry)
{
    QLabel *caption = addCaption(group, label, labelPos);

    auto *edit = new QLineEdit(group);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(geometry);
    caption->setBuddy(edit);
    return edit;
}

void AnchorageWindow::initialize()
{
    setObjectName(u"Form1"_s);
    setWindowTitle(applicationTitle());
    setFont(songFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);
    setFixedSize(454, 369);
    move(276, 120);

    ruleGroup = new CaptionedGroup(u"参数选择"_s, this);
    ruleGroup->setObjectName(u"ruleGroup"_s);
    ruleGroup->setGeometry(10, 8, 433, 177);
    threeDecimalsButton = new QRadioButton(u"锚固搭接长度保留3位小数"_s, ruleGroup);
    threeDecimalsButton->setObjectName(u"threeDecimalsButton"_s);
    threeDecimalsButton->setGeometry(16, 16, 161, 25);
    fourDecimalsButton = new QRadioButton(u"锚固搭接长度保留4位小数"_s, ruleGroup);
    fourDecimalsButton->setObjectName(u"fourDecimalsButton"_s);
    fourDecimalsButton->setGeometry(181, 16, 164, 25);
    threeDecimalsButton->setChecked(true);
    seismicGrade = addList(ruleGroup, "seismicGrade", u"抗震等级"_s, {15, 45}, {15, 61, 129, 20}, seismicGradeItems());
    concreteGrade = addList(ruleGroup, "concreteGrade", u"混凝土强度"_s, {153, 45}, {153, 61, 129, 20}, concreteGradeItems());
    anchorageForm = addList(ruleGroup, "anchorageForm", u"锚固形式"_s, {291, 45}, {291, 61, 129, 20}, anchorageFormItems());
    steelGrade = addList(ruleGroup, "steelGrade", u"钢筋级别"_s, {15, 86}, {15, 102, 129, 20}, steelGradeItems());
    barKind = addList(ruleGroup, "barKind", u"钢筋种类"_s, {153, 86}, {153, 102, 129, 20}, barKindItems());
    constructionState = addList(ruleGroup, "constructionState", u"施工状态"_s, {291, 86}, {291, 102, 129, 20}, constructionStateItems());
    barDiameter = addList(ruleGroup, "barDiameter", u"钢筋直径"_s, {15, 127}, {15, 144, 129, 20}, barDiameters());
    lappedShare = addList(ruleGroup, "lappedShare", u"接头面积百分率"_s, {153, 127}, {153, 144, 129, 20},
                    lappedShareItems());

    lengthGroup = new CaptionedGroup(u"锚固搭接长度"_s, this);
    lengthGroup->setObjectName(u"lengthGroup"_s);
    lengthGroup->setGeometry(10, 194, 433, 97);
    anchorageMultiple = addEdit(lengthGroup, "anchorageMultiple", u"锚固(直径倍数)"_s, {14, 16}, {13, 31, 129, 20});
    anchorageLength = addEdit(lengthGroup, "anchorageLength", u"锚固(m)(Lae/La)"_s, {153, 16}, {153, 30, 129, 20});
    bentAnchorageLength = addEdit(lengthGroup, "bentAnchorageLength", u"锚固(m)(0.4Lae/La+15d)"_s, {291, 16}, {291, 30, 129, 20});
    lapMultiple = addEdit(lengthGroup, "lapMultiple", u"搭接(直径倍数)"_s, {13, 54}, {13, 69, 129, 20});
    lapLength = addEdit(lengthGroup, "lapLength", u"搭接(m)"_s, {153, 54}, {153, 69, 129, 20});
    for (QLineEdit *result : {anchorageMultiple, anchorageLength, bentAnchorageLength, lapMultiple, lapLength})
        result->setReadOnly(true);

    weightGroup = new CaptionedGroup(u"重量计算"_s, this);
    weightGroup->setObjectName(u"weightGroup"_s);
    weightGroup->setGeometry(10, 297, 433, 64);
    barLength = addEdit(weightGroup, "barLength", u"单筋长(m)"_s, {15, 16}, {15, 33, 98, 20});
    barCount = addList(weightGroup, "barCount", u"数量(根)"_s, {124, 16}, {124, 32, 79, 20},
                 {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s});
    barWeight = addEdit(weightGroup, "barWeight", u"单筋重(t)"_s, {213, 16}, {213, 32, 98, 20});
    totalWeight = addEdit(weightGroup, "totalWeight", u"全部重(t)"_s, {321, 16}, {321, 32, 98, 20});

    for (QComboBox *list : {barDiameter, barCount}) {
        list->setEditable(true);
        // Completion is our own: it has to pick the item, not only fill in the text.
        list->setCompleter(nullptr);
        list->setInsertPolicy(QComboBox::NoInsert);
        list->setCurrentIndex(-1);
    }
    m_fixedLists = {seismicGrade, concreteGrade, anchorageForm, steelGrade, barKind, constructionState, lappedShare};
    seismicGrade->setCurrentIndex(0);
    concreteGrade->setCurrentIndex(2);
    anchorageForm->setCurrentIndex(0);
    steelGrade->setCurrentIndex(1);
    barKind->setCurrentIndex(0);
    constructionState->setCurrentIndex(0);
    lappedShare->setCurrentIndex(0);

    QWidget *order[] = {threeDecimalsButton, fourDecimalsButton, seismicGrade, concreteGrade, anchorageForm, steelGrade, barKind, constructionState, barDiameter, lappedShare,
                        anchorageMultiple, anchorageLength, bentAnchorageLength, lapMultiple, lapLength, barLength, barCount, barWeight, totalWeight};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(seismicGrade, &QComboBox::activated, this, &AnchorageWindow::seismicGradeSelect);
    connect(concreteGrade, &QComboBox::activated, this, &AnchorageWindow::concreteGradeSelect);
    connect(anchorageForm, &QComboBox::activated, this, &AnchorageWindow::anchorageFormSelect);
    connect(steelGrade, &QComboBox::activated, this, &AnchorageWindow::steelGradeSelect);
    connect(barKind, &QComboBox::activated, this, &AnchorageWindow::barKindSelect);
    connect(constructionState, &QComboBox::activated, this, &AnchorageWindow::constructionStateSelect);
    connect(lappedShare, &QComboBox::activated, this, &AnchorageWindow::lappedShareSelect);
    connect(barDiameter, &QComboBox::activated, this, &AnchorageWindow::barDiameterSelect);
    connect(barLength, &QLineEdit::textChanged, this, &AnchorageWindow::barLengthChange);
    connect(barCount, &QComboBox::editTextChanged, this, &AnchorageWindow::barCountChange);
    connect(threeDecimalsButton, &QRadioButton::clicked, this, &AnchorageWindow::useThreeDecimals);
    connect(fourDecimalsButton, &QRadioButton::clicked, this, &AnchorageWindow::useFourDecimals);

    // In the free place right of lapLength, so that no control of the form moves.
    currentCodeButton = new QPushButton(u"现行规范计算…"_s, lengthGroup);
    currentCodeButton->setObjectName(u"xxgf"_s);
    currentCodeButton->setGeometry(291, 68, 129, 22);
    currentCodeButton->setToolTip(u"按GB 50010-2010（22G101-1）计算锚固与搭接长度"_s);
    setTabOrder(totalWeight, currentCodeButton);
    connect(currentCodeButton, &QPushButton::clicked, this, &AnchorageWindow::openCurrentCodeWindow);
}

void AnchorageWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    prepareToShow();
}

void AnchorageWindow::prepareToShow()
{
    for (QLineEdit *edit : {anchorageMultiple, anchorageLength, bentAnchorageLength, lapMultiple, lapLength, barLength, barWeight, totalWeight})
        edit->setAlignment(Qt::AlignCenter);
    // Shown, the captions have their final face: one too wide for its place moves left, clear
    // of the group's frame.
    for (QWidget *group : {static_cast<QWidget *>(ruleGroup), static_cast<QWidget *>(lengthGroup),
                           static_cast<QWidget *>(weightGroup)}) {
        for (QLabel *caption : group->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
            const int width = std::max(caption->width(), caption->sizeHint().width());
            const int right = group->width() - 8;
            if (caption->x() + width > right)
                caption->setGeometry(std::max(0, right - width), caption->y(), width,
                                     caption->height());
        }
    }
}

void AnchorageWindow::seismicGradeSelect() { calculateAnchorageAndLap(); }
void AnchorageWindow::concreteGradeSelect() { calculateAnchorageAndLap(); }
void AnchorageWindow::anchorageFormSelect() { calculateAnchorageAndLap(); }
void AnchorageWindow::steelGradeSelect() { calculateAnchorageAndLap(); }
void AnchorageWindow::barKindSelect() { calculateAnchorageAndLap(); }
void AnchorageWindow::constructionStateSelect() { calculateAnchorageAndLap(); }
void AnchorageWindow::lappedShareSelect() { calculateAnchorageAndLap(); }

void AnchorageWindow::barDiameterSelect()
{
    calculateAnchorageAndLap();
    calculateBarWeight();
}

void AnchorageWindow::barLengthChange() { calculateBarWeight(); }
void AnchorageWindow::barCountChange() { calculateBarWeight(); }

// The results on screen follow the new number of decimals at once.
void AnchorageWindow::useThreeDecimals()
{
    lengthDecimals = 3;
    calculateAnchorageAndLap();
}

void AnchorageWindow::useFourDecimals()
{
    lengthDecimals = 4;
    calculateAnchorageAndLap();
}

// One window at a time, placed beside this one so that both tables can be read together.
void AnchorageWindow::openCurrentCodeWindow()
{
    if (!m_currentCodeWindow) {
        m_currentCodeWindow = new CurrentCodeWindow(this);
        m_currentCodeWindow->setAttribute(Qt::WA_DeleteOnClose);
        m_currentCodeWindow->move(frameGeometry().right() + 8, y());
    }
    m_currentCodeWindow->show();
    m_currentCodeWindow->raise();
    m_currentCodeWindow->activateWindow();
}

void AnchorageWindow::calculateAnchorageAndLap()
{
    AnchorInputs in;
    in.seismicGrade = seismicGrade->currentIndex();
    in.concreteGrade = concreteGrade->currentIndex();
    in.anchorageForm = anchorageForm->currentIndex();
    in.steelGrade = steelGrade->currentIndex();
    in.barKind = barKind->currentIndex();
    in.constructionState = constructionState->currentIndex();
    in.lappedShare = lappedShare->currentIndex();
    in.barDiameter = barDiameter->currentIndex();
    in.lengthDecimals = lengthDecimals;
    const std::optional<AnchorResults> out = anchor::calculateAnchorageAndLap(in);
    if (!out)
        return;
    anchorageMultiple->setText(out->anchorageMultiple);
    anchorageLength->setText(out->anchorageLength);
    bentAnchorageLength->setText(out->bentAnchorageLength);
    lapMultiple->setText(out->lapMultiple);
    lapLength->setText(out->lapLength);
}

void AnchorageWindow::calculateBarWeight()
{
    // The diameter is read from the text, so a typed size that is not listed counts too.
    const std::optional<BarWeight> out =
        anchor::calculateBarWeight(barLength->text(), barCount->currentText(), barDiameter->currentText());
    if (!out)
        return;
    barWeight->setText(out->barWeight);
    totalWeight->setText(out->totalWeight);
}

bool AnchorageWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);

    for (QComboBox *list : std::as_const(m_fixedLists)) {
        // Typed characters would select by first letter; these lists change only by picking.
        if (watched == list || watched == list->view())
            return !typedText(key).isEmpty();
    }
    if (watched == barDiameter || watched == barCount)
        return typeIntoEditableList(static_cast<QComboBox *>(watched), key);
    if (watched == barDiameter->view() || watched == barCount->view()) {
        const QString text = typedText(key);
        return !text.isEmpty() && std::all_of(text.begin(), text.end(), isLatinLetter);
    }
    return QWidget::eventFilter(watched, event);
}

bool AnchorageWindow::typeIntoEditableList(QComboBox *list, QKeyEvent *key)
{
    // Enter would make the list take its own text as a pick.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        return true;
    QString text = typedText(key);
    if (text.isEmpty())
        return false;
    text.removeIf(isLatinLetter);
    if (!text.isEmpty()) {
        list->lineEdit()->insert(text);
        completeTypedText(list);
    }
    return true;
}

void AnchorageWindow::completeTypedText(QComboBox *list)
{
    QLineEdit *edit = list->lineEdit();
    const QString typed = edit->text();
    if (typed.isEmpty())
        return;
    int found = -1;
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i).startsWith(typed, Qt::CaseInsensitive)) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return;
    const bool picked = found != list->currentIndex();
    if (picked)
        list->setCurrentIndex(found);
    const QString completed = typed + list->itemText(found).mid(typed.size());
    edit->setText(completed);
    edit->setSelection(int(typed.size()), int(completed.size() - typed.size()));
    if (picked && list == barDiameter)
        barDiameterSelect();
}

} // namespace qv::anchor
