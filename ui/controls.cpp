/*
 * Paints the main window's small controls by hand on top of Qt widgets. Setters store a value and
 * call update(), which only schedules a repaint; paintEvent later draws from the stored state.
 * Geometry lives in const methods such as BarRect, PanelRect and GlyphRect, which painting and
 * callers share, so a change to one moves both the drawing and the reported area.
 */
#include "ui/controls.h"

#include <QIcon>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

namespace vardolin {

// ---- Gauge ------------------------------------------------------------------

Gauge::Gauge(Qt::Orientation orientation, int maximum, QWidget* parent)
    : QWidget(parent), orientation_(orientation), maximum_(maximum) {}

void Gauge::SetValue(int value) {
  // maximum_ must not be negative here, because std::clamp needs a lower bound that is not above
  // the upper one.
  const int kept = std::clamp(value, 0, maximum_);
  // Compares the clamped value, so repeated values beyond the maximum cause no repaint either.
  if (kept == value_) return;
  value_ = kept;
  update();
}

void Gauge::SetBarColour(const QColor& colour) {
  bar_ = colour;
  update();
}

QColor Gauge::BackgroundColour() const {
  // The palette is asked on each call, so a gauge without its own colour follows a palette change.
  return background_ ? *background_ : palette().color(QPalette::Window);
}

void Gauge::SetBackgroundColour(const QColor& colour) {
  background_ = colour;
  update();
}

void Gauge::SetBorder(bool border) {
  border_ = border;
  update();
}

QRect Gauge::Inner() const {
  return border_ ? rect().adjusted(1, 1, -1, -1) : rect();
}

QRect Gauge::BarRect() const {
  const QRect inner = Inner();
  if (maximum_ <= 0 || value_ <= 0) return {};
  if (orientation_ == Qt::Horizontal) {
    // Multiplies before dividing, since value_ / maximum_ alone would be 0 below the maximum. A
    // width of 100 with value 1 of 3 fills 33 pixels, rounded down.
    const int filled = inner.width() * value_ / maximum_;
    return QRect(inner.left(), inner.top(), filled, inner.height());
  }
  const int filled = inner.height() * value_ / maximum_;
  // QRect::bottom() is the last row inside, hence the + 1. With rows 1 to 50 and 20 filled, the
  // bar starts at 31 and ends at 50.
  return QRect(inner.left(), inner.bottom() + 1 - filled, inner.width(), filled);
}

void Gauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(Inner(), BackgroundColour());
  const QRect bar = BarRect();
  if (!bar.isEmpty()) painter.fillRect(bar, bar_);
  if (border_) {
    painter.setPen(Qt::black);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so it is shrunk
    // to keep the right and bottom lines visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

// ---- Led --------------------------------------------------------------------

Led::Led(const QColor& colour, QWidget* parent) : QWidget(parent), colour_(colour) {}

void Led::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), colour_);
}

// ---- StatusBar --------------------------------------------------------------

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {}

void StatusBar::AddPanel(const QString& text, int width) {
  panels_.push_back({text, width});
  update();
}

QString StatusBar::PanelText(int index) const {
  if (index < 0 || index >= PanelCount()) return {};
  return panels_[index].text;
}

void StatusBar::SetPanelText(int index, const QString& text) {
  if (index < 0 || index >= PanelCount()) return;
  panels_[index].text = text;
  update(PanelRect(index));
}

QRect StatusBar::PanelRect(int index) const {
  if (index < 0 || index >= PanelCount()) return {};
  int left = 0;
  for (int i = 0; i < index; ++i) left += panels_[i].width;
  // Two pixels of the bar's own edge above the panels, as a status bar draws.
  const int top = 2;
  const int height = std::max(0, this->height() - top);
  // The last panel takes what is left of the bar; the others give up 2 pixels as a gap. Widths 100
  // and 50 in a bar of 200 give 0 to 97 and 100 to 199.
  const int width =
      index == PanelCount() - 1 ? std::max(0, this->width() - left) : panels_[index].width - 2;
  return QRect(left, top, width, height);
}

void StatusBar::SetSimpleText(const QString& text) {
  simple_text_ = text;
  update();
}

void StatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  const QColor shadow = palette().color(QPalette::Mid);
  const QColor light = palette().color(QPalette::Light);
  const bool simple = ShowsSimpleText();
  // With a simple text the loop runs once, with i = -1, which is never used as an index because
  // both conditional expressions then take the simple branch.
  for (int i = simple ? -1 : 0; i < (simple ? 0 : PanelCount()); ++i) {
    // The simple panel spans the whole bar, as the last panel's frame does.
    const QRect r = simple ? QRect(0, 2, width(), std::max(0, height() - 2)) : PanelRect(i);
    // Skips panels too narrow to draw, and a last panel that the others have pushed off the bar.
    if (r.isEmpty()) continue;
    // Sunken frame: shadow on the top and left, light on the bottom and right.
    painter.setPen(shadow);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(light);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
    const QRect text = r.adjusted(3, 1, -2, -1);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setClipRect(text);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     simple ? simple_text_ : panels_[i].text);
    // The clip must go before the next round, or the next panel's frame would be cut away.
    painter.setClipping(false);
  }
}

// ---- GlyphButton ------------------------------------------------------------

GlyphButton::GlyphButton(const QPixmap& glyph, QWidget* parent)
    : QPushButton(parent), glyph_(glyph) {}

QRect GlyphButton::GlyphRect() const {
  // Uses the size in layout units: a pixmap 32 pixels wide with a device pixel ratio of 2 takes up
  // 16.
  const QSize size = glyph_.deviceIndependentSize().toSize();
  return QRect(width() - kGlyphMargin - size.width(), (height() - size.height()) / 2, size.width(),
               size.height());
}

int GlyphButton::CaptionRoom() const {
  // For a button 120 wide and a glyph 16 wide, the glyph starts at 102 and the caption gets 102 -
  // 20 - 2 = 80.
  return GlyphRect().left() - kGlyphSpacing - kGlyphMargin;
}

void GlyphButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  // Text and icon are taken out of the option so that the style draws just the button body; both
  // are placed by hand below.
  option.text.clear();
  option.icon = QIcon();
  style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);

  const QRect glyph = GlyphRect();
  const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
  // Going through QIcon lets the style produce the greyed picture of a disabled button.
  painter.drawPixmap(glyph.topLeft(), QIcon(glyph_).pixmap(glyph.size(), mode));

  const QRect caption(kGlyphMargin, 0, CaptionRoom(), height());
  const QPalette::ColorRole role = QPalette::ButtonText;
  style()->drawItemText(&painter, caption, Qt::AlignRight | Qt::AlignVCenter | Qt::TextShowMnemonic,
                        palette(), isEnabled(), text(), role);
}

}  // namespace vardolin
