#pragma once

#include "ifcmodel.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace qv {
class Evaluator;
}

namespace qv::ifc {

// The item name (项目名称) each kind of element is given, by categoryKey(); the user edits it.
using ItemNames = QHash<QString, QString>;
ItemNames defaultItemNames();

// Where a row's quantity came from: the model's quantity sets, the dimensions of plain
// extrusions, the shape measured by the geometry kernel, a count.
enum class Source { QuantitySet, Geometry, Kernel, Count, None };
// "工程量集", "几何", "实体", "构件计数", "无"
QString sourceText(Source source);

// What is taken of one kind of element: its quantity's kind and unit.
struct QuantityKind
{
    QString what; // "体积", "面积", "长度", "数量"
    QString unit; // "m3", "m2", "m", "樘", "个"
};
QuantityKind quantityKindOf(Category category);

// Which openings a wall's or a slab's row takes out: net (the default) takes out every opening
// whose face is at least `threshold` m2, as measurement rules leave small holes in; gross
// takes out none. Other kinds always have every opening taken out.
struct OpeningRule
{
    static constexpr double DefaultThreshold = 0.3;
    bool net = true;
    double threshold = DefaultThreshold;
};
// The largest threshold the window and the tool take (m2).
inline constexpr double MaxOpeningThreshold = 100;
// Whether the rule applies to a kind of element.
bool followsOpeningRule(Category category);

// One sheet row made from one element.
struct ImportRow
{
    int storey = -1;        // index into Model::storeys, -1 for none
    QString storeyName;     // "未分楼层" for none
    QString elementName;    // name, else tag, else GlobalId
    Category category = Category::Wall;
    QString position;       // 计算部位: storey and element
    QString item;           // 项目名称
    QString expression;     // 计算表达式
    double quantity = 0;    // the model's quantity (or the count)
    QString unit;
    QString globalId;
    Source source = Source::None; // None: no quantity could be taken (no row is made)
    QString reason;               // with None: why, in words the user can follow up
    // The openings of the element the rule left in, each "窗C3 0.25m²" (or "洞口 面积不明").
    QStringList openingsLeft;
};

// Turns the elements of a model into rows: per element the quantity from its quantity sets,
// else from its geometry, written as its dimensions where their arithmetic gives the model's
// quantity within the sheet's rounding, else as the number. Rows come by storey (lowest
// first, elements in no storey last), then by kind, then in file order.
class RowBuilder
{
public:
    RowBuilder(int decimals, ItemNames names, OpeningRule rule = {});
    ~RowBuilder();

    std::vector<ImportRow> build(const Model &model);
    // One element's row (source None when nothing could be taken).
    ImportRow rowFor(const Model &model, const Element &element);

    // The value the sheet computes for an expression; false when it does not evaluate.
    bool evaluate(const QString &expression, double &value);

private:
    bool matches(const QString &expression, double target);
    QString expressionFor(const Element &element, Source source, double target, const QString &note,
                          const std::vector<Opening> &deducted, bool allDeducted, double gross);
    QString kernelExpression(const Element &element, double target, const QString &note,
                             const std::vector<Opening> &deducted, bool allDeducted);

    int m_decimals;
    ItemNames m_names;
    OpeningRule m_rule;
    std::unique_ptr<Evaluator> m_eval;
};

// A number as the expressions write it: at most four decimals, no trailing zeros; with
// `dimension` at least one decimal (「3.0」).
QString formatNumber(double value, bool dimension = false);

} // namespace qv::ifc
