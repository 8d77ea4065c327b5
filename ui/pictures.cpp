#include "ui/pictures.h"

#include <QPainter>
#include <QPolygon>

namespace vardolin {

namespace {
// The classic 16-colour palette, as far as the pictures use it.
const QColor kBlack(0, 0, 0);
const QColor kMaroon(128, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kOlive(128, 128, 0);
const QColor kNavy(0, 0, 128);
const QColor kTeal(0, 128, 128);
const QColor kGrey(128, 128, 128);
const QColor kSilver(192, 192, 192);
const QColor kRed(255, 0, 0);
const QColor kLime(0, 255, 0);
const QColor kYellow(255, 255, 0);
const QColor kBlue(0, 0, 255);
const QColor kAqua(0, 255, 255);
const QColor kWhite(255, 255, 255);

QPixmap Blank(int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// Crisp pixels, as a 16-colour picture has them.
void Prepare(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing, false);
}

// A small envelope inside `r`.
void DrawEnvelope(QPainter& painter, const QRect& r) {
  painter.setPen(kBlack);
  painter.setBrush(kWhite);
  painter.drawRect(r);
  painter.drawLine(r.topLeft(), r.center());
  painter.drawLine(r.topRight(), r.center());
}
}  // namespace

QPixmap SimCardPicture() {
  QPixmap pixmap = Blank(41, 41);
  QPainter painter(&pixmap);
  Prepare(painter);
  // Card body with the cut corner at the top right.
  const QPolygon body({QPoint(4, 2), QPoint(28, 2), QPoint(37, 11), QPoint(37, 38), QPoint(4, 38)});
  painter.setPen(kBlack);
  painter.setBrush(kNavy);
  painter.drawPolygon(body);
  // Contact chip with its fields.
  const QRect chip(10, 16, 20, 15);
  painter.setBrush(kYellow);
  painter.setPen(kOlive);
  painter.drawRect(chip);
  painter.drawLine(chip.left(), chip.top() + 5, chip.right(), chip.top() + 5);
  painter.drawLine(chip.left(), chip.top() + 10, chip.right(), chip.top() + 10);
  painter.drawLine(chip.center().x(), chip.top(), chip.center().x(), chip.bottom());
  // Printed lines of the operator's imprint.
  painter.setPen(kAqua);
  painter.drawLine(8, 7, 22, 7);
  painter.setPen(kTeal);
  painter.drawLine(8, 10, 18, 10);
  return pixmap;
}

QPixmap HandsetPicture() {
  QPixmap pixmap = Blank(33, 41);
  QPainter painter(&pixmap);
  Prepare(painter);
  // Antenna and body.
  painter.setPen(kBlack);
  painter.setBrush(kGrey);
  painter.drawRect(23, 0, 3, 8);
  painter.setBrush(kSilver);
  painter.drawRoundedRect(QRect(6, 6, 21, 34), 3, 3);
  // Screen with an envelope.
  painter.setBrush(kGreen);
  painter.drawRect(9, 10, 15, 11);
  DrawEnvelope(painter, QRect(11, 12, 11, 7));
  // Keys.
  painter.setPen(Qt::NoPen);
  painter.setBrush(kBlack);
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 3; ++col) painter.drawRect(10 + 5 * col, 24 + 4 * row, 3, 2);
  }
  return pixmap;
}

QPixmap SaveToPcGlyph() {
  QPixmap pixmap = Blank(17, 17);
  QPainter painter(&pixmap);
  Prepare(painter);
  // Diskette with its label and shutter.
  painter.setPen(kBlack);
  painter.setBrush(kNavy);
  painter.drawRect(1, 1, 14, 14);
  painter.setBrush(kWhite);
  painter.drawRect(4, 1, 8, 5);
  painter.setBrush(kSilver);
  painter.drawRect(4, 10, 8, 5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kNavy);
  painter.drawRect(9, 2, 2, 3);
  // Arrow pointing into the diskette.
  painter.setBrush(kRed);
  painter.drawPolygon(QPolygon({QPoint(5, 7), QPoint(11, 7), QPoint(8, 10)}));
  return pixmap;
}

QPixmap LoadFromPcGlyph() {
  QPixmap pixmap = Blank(17, 17);
  QPainter painter(&pixmap);
  Prepare(painter);
  // Open folder.
  painter.setPen(kBlack);
  painter.setBrush(kOlive);
  painter.drawPolygon(QPolygon(
      {QPoint(1, 5), QPoint(5, 5), QPoint(6, 6), QPoint(13, 6), QPoint(13, 15), QPoint(1, 15)}));
  painter.setBrush(kYellow);
  painter.drawPolygon(QPolygon({QPoint(1, 15), QPoint(4, 9), QPoint(16, 9), QPoint(13, 15)}));
  // Arrow leaving the folder.
  painter.setPen(Qt::NoPen);
  painter.setBrush(kGreen);
  painter.drawPolygon(QPolygon({QPoint(9, 0), QPoint(14, 4), QPoint(4, 4)}));
  painter.drawRect(8, 4, 3, 3);
  return pixmap;
}

QIcon VardolinWindowIcon() {
  QPixmap pixmap = Blank(32, 32);
  QPainter painter(&pixmap);
  Prepare(painter);
  // Lift car with its two doors.
  painter.setPen(kBlack);
  painter.setBrush(kSilver);
  painter.drawRect(3, 9, 18, 22);
  painter.setBrush(kGrey);
  painter.drawRect(6, 12, 6, 18);
  painter.drawRect(12, 12, 6, 18);
  // Hoist rope.
  painter.drawLine(12, 0, 12, 9);
  // GSM antenna with its waves.
  painter.setPen(kMaroon);
  painter.drawLine(26, 12, 26, 31);
  painter.setBrush(kRed);
  painter.drawEllipse(QRect(24, 9, 4, 4));
  painter.setPen(kBlue);
  painter.setBrush(Qt::NoBrush);
  painter.drawArc(QRect(20, 4, 12, 12), 30 * 16, 120 * 16);
  painter.setPen(kLime);
  painter.drawArc(QRect(17, 1, 18, 18), 40 * 16, 100 * 16);
  return QIcon(pixmap);
}

}  // namespace vardolin
