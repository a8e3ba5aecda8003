#include "guardedapplication.h"

#include <QDebug>
#include <exception>

using namespace Qt::StringLiterals;

namespace qv {

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        reportError(m_platform, QString::fromUtf8(error.what()));
    } catch (...) {
        reportError(m_platform, u"发生未知错误。"_s);
    }
    return false;
}

void GuardedApplication::reportError(Platform *platform, const QString &text)
{
    if (!platform) {
        qWarning().noquote() << text;
        return;
    }
    platform->messageBox(QApplication::activeWindow(), text, u"错误"_s, Platform::Icon::Error,
                         Platform::Buttons::Ok);
}

} // namespace qv
