// The client's main window with its 37 controls, shown by a program that holds nothing else:
// no program state, no service clients, no event table. Linked so that only the libraries the
// window itself uses are loaded.

#include <QApplication>

#include "app/mainwindow/QtMainWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vorpa::QtMainWindow window;
    window.show();
    return QApplication::exec();
}
