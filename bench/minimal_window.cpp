// The yardsticks of the start-up benchmark: the smallest Qt 6 program that
// shows an empty window of the size of Vardolin's window, and with --text
// the same window with one label and one button, which pays what the first
// text of any Qt window costs (fonts, shaping) and so is the fair floor of a
// program with text.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Minimal");
  window.setFixedSize(511, 371);
  if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
    auto* label = new QLabel("Signal quality", &window);
    label->move(16, 16);
    auto* button = new QPushButton("OK", &window);
    button->setGeometry(16, 40, 75, 25);
  }
  window.show();
  return app.exec();
}
