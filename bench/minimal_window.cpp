// The yardstick of the start-up benchmark: the smallest Qt 6 program that
// shows an empty window of the size of Vardolin's window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Minimal");
  window.setFixedSize(511, 371);
  window.show();
  return app.exec();
}
