#pragma once

#include <QPointer>
#include <QWidget>

class QComboBox;
class QPushButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace qv::anchor {

// Caption of the window and title of the application.
QString applicationTitle();

// The calculator window of anchorlen: seven rule parameters and a bar diameter picked from
// fixed lists give the anchorage and lap lengths; a bar length and a count give the weights.
// Every pick recalculates at once; nothing is read or written outside the window.
class AnchorageWindow : public QWidget
{
    Q_OBJECT

public:
    explicit AnchorageWindow(QWidget *parent = nullptr);

    // Decimals of the three metre results: 3 (threeDecimalsButton checked) at start, 4 after fourDecimalsButton.
    int lengthDecimals = 3;

    QGroupBox *ruleGroup = nullptr;
    QRadioButton *threeDecimalsButton = nullptr;
    QRadioButton *fourDecimalsButton = nullptr;
    QComboBox *seismicGrade = nullptr;
    QComboBox *concreteGrade = nullptr;
    QComboBox *anchorageForm = nullptr;
    QComboBox *steelGrade = nullptr;
    QComboBox *barKind = nullptr;
    QComboBox *constructionState = nullptr;
    QComboBox *barDiameter = nullptr;
    QComboBox *lappedShare = nullptr;

    QGroupBox *lengthGroup = nullptr;
    QLineEdit *anchorageMultiple = nullptr;
    QLineEdit *anchorageLength = nullptr;
    QLineEdit *bentAnchorageLength = nullptr;
    QLineEdit *lapMultiple = nullptr;
    QLineEdit *lapLength = nullptr;

    QGroupBox *weightGroup = nullptr;
    QLineEdit *barLength = nullptr;
    QComboBox *barCount = nullptr;
    QLineEdit *barWeight = nullptr;
    QLineEdit *totalWeight = nullptr;

    // Opens the lengths by the current design code, in the free corner of lengthGroup.
    QPushButton *currentCodeButton = nullptr;

public Q_SLOTS:
    void seismicGradeSelect();
    void concreteGradeSelect();
    void anchorageFormSelect();
    void steelGradeSelect();
    void barKindSelect();
    void constructionStateSelect();
    void lappedShareSelect();
    void barDiameterSelect();
    void barLengthChange();
    void barCountChange();
    void useThreeDecimals();
    void useFourDecimals();
    void openCurrentCodeWindow();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initialize();
    void prepareToShow();
    void calculateAnchorageAndLap();
    void calculateBarWeight();

    QComboBox *addList(QWidget *group, const char *name, const QString &label, QPoint labelPos,
                       QRect geometry, const QStringList &items);
    QLineEdit *addEdit(QWidget *group, const char *name, const QString &label, QPoint labelPos,
                       QRect geometry);
    // Typed text in barDiameter and barCount: Latin letters dropped, the rest completed to the first item
    // that begins with it.
    bool typeIntoEditableList(QComboBox *list, QKeyEvent *key);
    void completeTypedText(QComboBox *list);

    QList<QComboBox *> m_fixedLists;
    QPointer<QWidget> m_currentCodeWindow;
};

} // namespace qv::anchor
