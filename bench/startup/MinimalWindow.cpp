// The floor of a Qt Widgets program: one empty window of the main window's size, shown.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(482, 358);
    window.show();
    return QApplication::exec();
}
