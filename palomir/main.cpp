// Start-up of palomir: one window, the event loop, exit code 0 when it is closed.
#include "generator_window.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  palomir::GeneratorWindow window;
  window.show();
  return app.exec();
}
