// lumbrek: builds lines of text from slots, counters and item lists.
#include "generator_window.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    lumbrek::GeneratorWindow window;
    window.show();
    return QApplication::exec();
}
