#include "mgjs.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(qv::anchor::applicationTitle());
    qv::anchor::TForm1 form;
    form.show();
    return app.exec();
}
