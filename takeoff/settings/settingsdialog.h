#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace qv {

class ColourBox;
class Platform;
namespace db {
class Connection;
}

// The settings dialog "系统设置": the SysSets record of the system database and the client
// and project names of the open project's ProjectInfo record, on two tabs. "确  认" closes
// it and asks whether to save; on Yes the project is marked modified (its ProjectInfo
// changes), both records are stored and exec() returns Accepted, so that the caller can read
// the settings again and apply them. Database errors are not caught here.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    static const QString AskSave; // "是否保存当前设置？"
    static constexpr int AutoSaveMaxDigits = 9;

    // Loads the controls from both records; connSys is opened when it is closed.
    SettingsDialog(Platform &platform, db::Connection &connSys, db::Connection &connProj,
                   QWidget *parent = nullptr);

    // The folder "我的文件" beside the program, with its trailing separator.
    QString defaultWorkPath() const;

    // Handlers.
    void confirmSettings();
    void cancelSettings();
    void chooseProjectFolder();
    void useDefaultProjectFolder();
    void restoreDefaults();
    // True when the key is refused.
    bool acceptsAutoSaveKey(const QKeyEvent *event) const;

    QTabWidget *tabs = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;

    QLineEdit *EditBZDW = nullptr;
    QLineEdit *EditJSDW = nullptr;
    QLineEdit *EditXMMC = nullptr;
    QLineEdit *EditPath = nullptr;
    QToolButton *sbSelectDir = nullptr;
    QToolButton *sbSysWorkPath = nullptr;
    QGroupBox *cbAutoSave = nullptr; // the check box is the group's title
    QLineEdit *EditAutoSave = nullptr;
    QCheckBox *cbSaveNotice = nullptr;
    QLineEdit *EditHDR = nullptr;
    QLineEdit *EditJSR = nullptr;
    QCheckBox *cbPrintRes = nullptr;
    QLineEdit *EditNetAdr = nullptr;
    QRadioButton *rbSysDate = nullptr;
    QRadioButton *rbCreateDate = nullptr;
    QRadioButton *rbModifyDate = nullptr;
    ColourBox *RzccbNRH = nullptr;
    ColourBox *RzccbHZH = nullptr;
    ColourBox *RzccbCWH = nullptr;
    ColourBox *RzccbACH = nullptr; // hidden: written back as it was read
    QLabel *lbACH = nullptr;

    QLineEdit *bteGCXMMC = nullptr;
    QLineEdit *bteJSDW = nullptr;
    QLineEdit *bteHDR = nullptr;
    QLineEdit *bteJSR = nullptr;
    QLineEdit *bteJSBW = nullptr;
    QLineEdit *bteXMMC = nullptr;
    QLineEdit *bteJSBDS = nullptr;
    QLineEdit *bteDW = nullptr;
    QLineEdit *bteYY = nullptr;
    QLineEdit *bteJSG = nullptr;
    QPushButton *defaultsButton = nullptr;

    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

Q_SIGNALS:
    // Yes to the save question, before anything is stored.
    void modifiedRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *createSystemTab();
    QWidget *createTitleTab();
    void initialize();
    void Store();

    Platform &m_platform;
    db::Connection &m_connSys;
    db::Connection &m_connProj;
};

} // namespace qv
