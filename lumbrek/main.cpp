// lumbrek: builds lines of text from slots, counters and item lists.
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QStringList>

#include "generator_window.h"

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
    std::fprintf(stderr, "lumbrek: no display: %s\n", reason.constData());
    std::_Exit(1);
}

}  // namespace

int main(int argc, char* argv[]) {
    qInstallMessageHandler(stopWithoutDisplay);
    QApplication app(argc, argv);
    qInstallMessageHandler(nullptr);
    for (const QString& message : std::as_const(heldMessages)) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }

    lumbrek::GeneratorWindow window(lumbrek::GenerationLimits{lumbrek::machineOutputLimit()});
    window.show();
    return QApplication::exec();
}
