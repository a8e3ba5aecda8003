#pragma once

#include <QDialog>

#include <memory>

class QAction;
class QSplitter;
class QTableView;
class QToolBar;

namespace qv {

class DataSetModel;
class Platform;
class ShapePanelGrid;
namespace db {
class Connection;
class DataSet;
}

// "参数化图形编辑": the shape library editor. Shapes are added, named, given a bitmap
// picture and deleted in the picture panels; the current shape's parameters (with their
// default values) and result formulas are edited in the two grids below, and the formulas
// can be tried out with the defaults. Every change goes straight to the system database.
class ShapeEditor : public QDialog
{
    Q_OBJECT
public:
    ShapeEditor(db::Connection &connSys, Platform &platform, QWidget *parent = nullptr);
    ~ShapeEditor() override;

    ShapePanelGrid *pictures = nullptr;
    QTableView *paramTable = nullptr;
    QTableView *formulaTable = nullptr;
    QAction *tbxAddShape = nullptr;      // "增加图形"
    QAction *tbxDeleteShape = nullptr;   // "删除图形"
    QAction *tbxSetPicture = nullptr;    // "设置图形"
    QAction *tbxAddParam = nullptr;      // "增加参数"
    QAction *tbxDeleteParam = nullptr;   // "删除参数"
    QAction *tbxAddFormula = nullptr;    // "增加公式"
    QAction *tbxDeleteFormula = nullptr; // "删除公式"
    QAction *tbxCalc = nullptr;          // "公式计算"

    db::DataSet &shapeSet() { return *m_shapes; }
    db::DataSet &paramSet() { return *m_params; }
    db::DataSet &formulaSet() { return *m_formulas; }

    // Opens the three lists (done when the window is first shown).
    void openLists();
    void calculateAllFormulas();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void dropOpenEdits();
    bool shapeExists() const;
    qint64 currentPolyID() const;
    void reloadPictures(int current);
    void moveToShape(int index);
    void openDetails();
    void commitOpenEdits();
    void postPendingName();
    void addShape();
    void deleteShape();
    void setPicture();
    void addParam();
    void deleteParam();
    void addFormula();
    void deleteFormula();
    void editNewRecord(QTableView *grid, DataSetModel &model, db::DataSet &set);
    void deleteCurrentRecord(QTableView *grid, DataSetModel &model, db::DataSet &set,
                             const QString &question);
    void calc();
    void refused(const QString &message);

    db::Connection &m_conn;
    Platform &m_platform;
    std::unique_ptr<db::DataSet> m_shapes;   // shapeSet
    std::unique_ptr<db::DataSet> m_params;   // paramSet
    std::unique_ptr<db::DataSet> m_formulas; // formulaSet
    DataSetModel *m_paramModel = nullptr;
    DataSetModel *m_formulaModel = nullptr;
    QSplitter *m_splitter = nullptr;
    bool m_opened = false;
    bool m_closing = false;
};

// Shows the editor modally on the system connection (the Data menu's "参数图形编辑").
void editShapeLibrary(db::Connection &connSys, Platform &platform, QWidget *parent);

} // namespace qv
