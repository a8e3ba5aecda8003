#pragma once

// Anchorage and lap lengths by GB 50010-2010 (2015 edition) §8.3, §8.4 and §11.1.7, as the
// 22G101-1 drawing set tabulates them. A pure function beside the rule table of
// anchorrules.h: the second window, the command-line checker and the tests share it.

#include <QString>
#include <QStringList>

#include <optional>

namespace qv::anchor {

// Steel grades as written on drawings: HPB300 (plain) and the ribbed grades.
QStringList currentGrades();
// Concrete strength classes "C20" to "C80".
QStringList currentConcreteClasses();

struct CurrentAnchorInputs
{
    QString grade;      // one of currentGrades()
    int concrete = 30;  // strength class: 30 for C30
    int seismic = 0;    // seismic grade 1 to 4; 0 = 非抗震
    double d = 0;       // bar diameter, mm (6 to 50)
    double share = 25;  // percent of the bars lapped in one section (0 to 100)
    bool epoxy = false;     // epoxy-coated ribbed bar
    bool disturbed = false; // disturbed during construction, e.g. slip-formed
    std::optional<double> cover; // concrete cover as a multiple of d; none = no correction
};

struct CurrentAnchorResults
{
    QString error; // not empty: the inputs have no rule, and no length below is valid

    // The factors, for writing the formulas out.
    double alpha = 0;   // 0.16 plain, 0.14 ribbed
    int fy = 0;         // N/mm²
    double ft = 0;      // N/mm², C60 and above take C60
    double exactMultiple = 0; // alpha * fy / ft before rounding
    long double zetaA = 1; // product of the corrections, not below 0.6
    long double zetaAE = 1;
    long double zetaL = 1.2L;

    // Unrounded lengths in mm, each after its minimum.
    long double laExact = 0, laEExact = 0, llExact = 0, llEExact = 0;

    // The results: labd is the whole multiple of d; the rest are mm rounded up.
    int labd = 0;
    int lab = 0, la = 0, laE = 0, ll = 0, llE = 0;

    QStringList notes;
};

CurrentAnchorResults calcCurrentAnchorage(const CurrentAnchorInputs &in);

// The results with their formulas written out, one line each, then the notes; the error text
// alone when there is one.
QStringList currentAnchorageText(const CurrentAnchorInputs &in, const CurrentAnchorResults &out);

// A length rounded up to the whole millimetre; within 1e-6 mm of a whole millimetre counts as
// that millimetre, so that 40.25 × 20 stays 805 although its double lies just above.
int roundUpToMm(long double mm);

} // namespace qv::anchor
