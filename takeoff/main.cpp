#include <QApplication>
#include <QMainWindow>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"QelvoMarnis工程量计算稿"_s);
    QMainWindow window;
    window.setWindowTitle(u"QelvoMarnis工程量计算稿"_s);
    window.showMaximized();
    return app.exec();
}
