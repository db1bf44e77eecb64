// The floor of a Qt Widgets program: one empty window of the main window's size, shown.
// With a text as its argument, the window is one label showing that text instead: the floor of
// a window that draws any text at all (fonts, shaping), or Chinese text (a CJK font).
//
//   minimal_window [TEXT]

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::unique_ptr<QWidget> window =
        argc > 1 ? std::make_unique<QLabel>(QString::fromUtf8(argv[1]))
                 : std::make_unique<QWidget>();
    window->setFixedSize(482, 358);
    window->show();
    return QApplication::exec();
}
