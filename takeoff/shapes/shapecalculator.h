#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class QGroupBox;
class QPushButton;
class QTableView;

namespace qv {

class DataSetModel;
class Platform;
class ShapePanelGrid;
class ValStringGrid;
struct ShapeParameter;
namespace db {
class Connection;
class DataSet;
}

// The parameter values last typed for each shape (by PolyID): name and text per grid row.
// The main window keeps them while the program runs, so that the calculator shows them again.
using ShapeValueMemory = QHash<qint64, QList<QPair<QString, QString>>>;

// "选择参数化图形": the component calculator. The user picks a shape from its picture, types
// the parameter values and computes the shape's result formulas; the results are shown in the
// formula list (and kept in CalcResult of the shape library). Modeless and on top of the main
// window. 「写入计算稿」 hands the chosen formula, with the values put in, to the sheet.
class ShapeCalculator : public QDialog
{
    Q_OBJECT
public:
    // `memory`: where typed values are kept between shapes and openings (none: not kept).
    ShapeCalculator(db::Connection &connSys, Platform &platform, QWidget *parent = nullptr,
                    ShapeValueMemory *memory = nullptr);
    ~ShapeCalculator() override;

    // Back to the first shape, its defaults in the grid and its results reset to 0.
    void Prepare();

    ShapePanelGrid *pictures = nullptr;
    ValStringGrid *paramGrid = nullptr; // "ValStringGrid"
    QTableView *formulaList = nullptr;
    QPushButton *btnCalc = nullptr;  // "公式计算(&R)"
    QPushButton *btnWrite = nullptr; // "写入计算稿(&W)"
    QPushButton *btnClose = nullptr; // "关闭"

    db::DataSet &shapeSet() { return *m_shapes; }
    db::DataSet &formulaSet() { return *m_formulas; }
    // The current shape's id; 0 when the library is empty.
    qint64 currentPolyID() const;

    // The computation of the button (also Enter on the last grid row).
    void calculate();
    // 「写入计算稿」: checks the values, builds the chosen formula's sheet expression and
    // sends it with writeRequested when it evaluates to the calculator's own result.
    void writeToSheet();

Q_SIGNALS:
    // The expression for the current row's expression cell.
    void writeRequested(const QString &expression);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void shapeChanged();
    void fillParamGrid(bool remembered = true);
    void rememberValues();
    // The grid's rows as parameters; false (after the box) at the first value that is no number.
    bool readParameters(QList<ShapeParameter> &pairs);
    void moveToShape(int index);
    bool handleParamGridKey(int key);

    db::Connection &m_conn;
    Platform &m_platform;
    std::unique_ptr<db::DataSet> m_shapes;   // shapeSet
    std::unique_ptr<db::DataSet> m_params;   // CSADOQuery
    std::unique_ptr<db::DataSet> m_formulas; // formulaSet
    DataSetModel *m_formulaModel = nullptr;
    ShapeValueMemory *m_memory = nullptr;
    // The last panel click moved to another shape (its picture click keeps the values).
    bool m_movedByClick = false;
};

} // namespace qv
