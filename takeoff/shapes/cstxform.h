#pragma once

#include <QDialog>

#include <memory>

class QGroupBox;
class QPushButton;
class QTableView;

namespace qv {

class DataSetModel;
class Platform;
class ShapePanelGrid;
class ValStringGrid;
namespace db {
class Connection;
class DataSet;
}

// "选择参数化图形": the component calculator. The user picks a shape from its picture, types
// the parameter values and computes the shape's result formulas; the results are shown in the
// formula list (and kept in CalcResult of the shape library). Modeless and on top of the main
// window; it writes nothing into the sheet.
class TCSTXForm : public QDialog
{
    Q_OBJECT
public:
    TCSTXForm(db::Connection &connSys, Platform &platform, QWidget *parent = nullptr);
    ~TCSTXForm() override;

    // Back to the first shape, its defaults in the grid and its results reset to 0.
    void Prepare();

    ShapePanelGrid *pictures = nullptr;
    ValStringGrid *ValStringGrid1 = nullptr; // "ValStringGrid"
    QTableView *formulaList = nullptr;
    QPushButton *btnCalc = nullptr;  // "公式计算(&R)"
    QPushButton *btnClose = nullptr; // "关闭"

    db::DataSet &TXADOQuery() { return *m_shapes; }
    db::DataSet &ADOQryOfFormulas() { return *m_formulas; }
    // The current shape's id; 0 when the library is empty.
    qint64 currentPolyID() const;

    // The computation of the button (also Enter on the last grid row).
    void CalResult();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void shapeChanged();
    void fillParamGrid();
    void moveToShape(int index);
    bool ValStringGridKeyDown(int key);

    db::Connection &m_conn;
    Platform &m_platform;
    std::unique_ptr<db::DataSet> m_shapes;   // TXADOQuery
    std::unique_ptr<db::DataSet> m_params;   // CSADOQuery
    std::unique_ptr<db::DataSet> m_formulas; // ADOQryOfFormulas
    DataSetModel *m_formulaModel = nullptr;
};

} // namespace qv
