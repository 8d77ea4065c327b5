// Vardolin: sets up a Kestrune GSM lift-monitoring unit over a serial port.
#include <QApplication>

#include "app/startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return vardolin::RunProgram(app, {});
}
