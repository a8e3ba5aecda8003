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

    QGroupBox *grp1 = nullptr;
    QRadioButton *threeDecimalsButton = nullptr;
    QRadioButton *fourDecimalsButton = nullptr;
    QComboBox *kzdj = nullptr;
    QComboBox *hntqd = nullptr;
    QComboBox *mgxs = nullptr;
    QComboBox *gjjb = nullptr;
    QComboBox *gjzl = nullptr;
    QComboBox *sgzt = nullptr;
    QComboBox *gjzj = nullptr;
    QComboBox *jtbfl = nullptr;

    QGroupBox *grp2 = nullptr;
    QLineEdit *mg1 = nullptr;
    QLineEdit *mg2 = nullptr;
    QLineEdit *mg3 = nullptr;
    QLineEdit *dj1 = nullptr;
    QLineEdit *dj2 = nullptr;

    QGroupBox *grp3 = nullptr;
    QLineEdit *djc = nullptr;
    QComboBox *sl = nullptr;
    QLineEdit *djz = nullptr;
    QLineEdit *qbz = nullptr;

    // Opens the lengths by the current design code, in the free corner of grp2.
    QPushButton *currentCodeButton = nullptr;

public Q_SLOTS:
    void kzdjSelect();
    void hntqdSelect();
    void mgxsSelect();
    void gjjbSelect();
    void gjzlSelect();
    void sgztSelect();
    void jtbflSelect();
    void gjzjSelect();
    void djcChange();
    void slChange();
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
    // Typed text in gjzj and sl: Latin letters dropped, the rest completed to the first item
    // that begins with it.
    bool typeIntoEditableList(QComboBox *list, QKeyEvent *key);
    void completeTypedText(QComboBox *list);

    QList<QComboBox *> m_fixedLists;
    QPointer<QWidget> m_currentCodeWindow;
};

} // namespace qv::anchor
