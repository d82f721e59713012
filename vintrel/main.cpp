// vintrel: decodes a text through a table of 256 substitution strings, live.
#include "decoder_window.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    vintrel::DecoderWindow window;
    QObject::connect(&window, &vintrel::DecoderWindow::quitRequested, &app,
                     [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    window.show();
    window.loadStartupFiles(QCoreApplication::arguments());
    return app.exec();
}
