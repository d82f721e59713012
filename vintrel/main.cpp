// vintrel: decodes a text through a table of 256 substitution strings, live.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QStringList>

#include "decoder_window.h"

namespace {

// What Qt says while the application connects to the display is held back, so that a failed
// start prints one line only; after a good start it is shown as usual.
QStringList heldMessages;

// Without a display Qt ends with a fatal message and a core dump: end at once instead, with one
// line that says why and exit code 1.
void stopWithoutDisplay(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        heldMessages.append(message);
        return;
    }
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray reason = display.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                                  ? QByteArrayLiteral("DISPLAY is not set")
                                  : "cannot connect to display \"" + display + "\"";
    std::fprintf(stderr, "vintrel: no display: %s\n", reason.constData());
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(stopWithoutDisplay);
    QApplication app(argc, argv);
    qInstallMessageHandler(nullptr);
    for (const QString& message : std::as_const(heldMessages)) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }

    vintrel::DecoderWindow window;
    QObject::connect(
        &window, &vintrel::DecoderWindow::quitRequested, &app, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    window.show();
    // The parameters as the bytes the system gave (Qt's own options already taken out of argv):
    // a file name that is not UTF-8 would not survive the way through QString.
    window.loadStartupFiles(std::vector<std::string>(argv, argv + argc));
    return app.exec();
}
