#pragma once

#include "billproject.h"
#include "codelist.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace qv::db {
class Connection;
}

namespace qv {

class Platform;

namespace bill {

// The window 「清单项目」: the code list searched by code or name, the picked code made a
// bill item (12-digit code with the next free sequence proposed, name, features, unit,
// optional rate) and the item names of the rows the command came from tied to it. A code the
// lists do not hold becomes one of the project's own codes. The code list can be imported
// from a file into the system database, and its codes added, changed and deleted one by one.
class BillItemDialog : public QDialog
{
    Q_OBJECT

public:
    BillItemDialog(Platform &platform, db::Connection &connSys, const Project &project,
                   const CodeList &codes, const QStringList &itemNames, QWidget *parent = nullptr);

    // The project with the item and ties as accepted.
    const Project &project() const { return m_project; }
    // The system list, changed when a list was imported.
    const CodeList &codes() const { return m_codes; }

    // Fills the list with the codes whose code or name contains `text`.
    void search(const QString &text);
    // Picks a listed code as the window's click on it does.
    void pickCode(const QString &code9);
    // Reads a CSV code list into the system database; problems are listed in one box.
    bool importCodeList(const QString &path);
    // The unit rounding table of the system database, edited in its own window.
    bool editUnitRules();
    // Single codes of the system list, in the window 「编码」 (add, change) or after a
    // question (delete); each change is stored in the system database at once.
    bool addCode();
    bool editCode(const QString &code9);
    bool deleteCode(const QString &code9);

    void accept() override;

private:
    void fillFromItem(const Item &item);
    // The code of the list's selected row; empty when none is selected.
    QString selectedCode() const;
    // Stores `changed` as the system list; a box says why when it cannot.
    bool storeCodes(CodeList changed);

    Platform &m_platform;
    db::Connection &m_connSys;
    Project m_project;
    CodeList m_codes;
    QStringList m_itemNames;
    QLineEdit *m_search;
    QTableWidget *m_list;
    QLineEdit *m_edition;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QLineEdit *m_unit;
    QLineEdit *m_rate;
    QPlainTextEdit *m_features;
    QLabel *m_rule;
};

} // namespace bill
} // namespace qv
