// Starts the font editor.
#include <QApplication>

#include "editor_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    morvane::EditorWindow window;
    window.show();
    QApplication::exec();
    return 0;  // every way out (Escape, Quit, the close box) ends the program normally
}
