#pragma once

#include "currentrules.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qv::anchor {

// The second window of anchorlen: anchorage and lap lengths by GB 50010-2010, beside the
// rule table of the main window. Every change of an input recalculates at once; the results
// are shown with their formulas written out and can be copied as text.
class CurrentCodeWindow : public QWidget
{
    Q_OBJECT

public:
    explicit CurrentCodeWindow(QWidget *parent = nullptr);

    // The inputs as the lists and boxes hold them.
    CurrentAnchorInputs inputs() const;
    // What 复制 puts on the clipboard: the formula lines of the current inputs.
    QString resultText() const;

    QComboBox *steelGrade = nullptr; // steel grade
    QComboBox *concreteGrade = nullptr;
    QComboBox *seismicGrade = nullptr;
    QComboBox *barDiameter = nullptr;
    QComboBox *lappedShare = nullptr;
    QComboBox *concreteCover = nullptr; // concrete cover
    QCheckBox *epoxyCoated = nullptr; // epoxy coated
    QCheckBox *disturbedBox = nullptr; // disturbed during construction

    QLineEdit *lab = nullptr;
    QLineEdit *la = nullptr;
    QLineEdit *laE = nullptr;
    QLineEdit *ll = nullptr;
    QLineEdit *llE = nullptr;
    QPlainTextEdit *workingText = nullptr; // the formulas and notes
    QPushButton *copyButton = nullptr;      // 复制

public Q_SLOTS:
    void recalculate();
    void copyResult();
};

} // namespace qv::anchor
