#include "ui/controls.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QIcon>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolTip>
#include <algorithm>

namespace vardolin {

// ---- Gauge ------------------------------------------------------------------

Gauge::Gauge(Qt::Orientation orientation, int maximum, QWidget* parent)
    : QWidget(parent), orientation_(orientation), maximum_(maximum) {}

void Gauge::SetValue(int value) {
  const int kept = std::clamp(value, 0, maximum_);
  if (kept == value_) return;
  value_ = kept;
  update();
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent event(this, value_);
    QAccessible::updateAccessibility(&event);
  }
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
  update();  // a longer text may move the panels' edges
  TellScreenReader();
}

void StatusBar::TellScreenReader() {
  if (!QAccessible::isActive()) return;
  QAccessibleEvent event(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

QRect StatusBar::TextRect(const QRect& panel) {
  return panel.adjusted(3, 1, -2, -1);
}

std::optional<QString> StatusBar::CutText(int index) const {
  const bool simple = ShowsSimpleText();
  if (!simple && (index < 0 || index >= PanelCount())) return std::nullopt;
  const QString text = simple ? simple_text_ : panels_[index].text;
  const QRect room =
      TextRect(simple ? QRect(0, 2, width(), std::max(0, height() - 2)) : PanelRect(index));
  if (fontMetrics().horizontalAdvance(text) <= room.width()) return std::nullopt;
  return text;
}

bool StatusBar::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    // A panel too narrow for its text shows it whole on hovering.
    const QPoint at = static_cast<QHelpEvent*>(event)->pos();
    std::optional<QString> whole;
    if (ShowsSimpleText()) {
      whole = CutText(-1);
    } else {
      for (int i = 0; i < PanelCount(); ++i) {
        if (PanelRect(i).contains(at)) whole = CutText(i);
      }
    }
    if (whole) {
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), *whole, this);
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

std::vector<int> StatusBar::PanelLefts() const {
  // The designed widths, except that a panel too narrow for its text takes
  // the room its neighbours' texts leave them (an SMS centre's number beside
  // a short operator name): what fits is shown whole.
  const int count = PanelCount();
  std::vector<int> widths(count);
  std::vector<int> needed(count);
  int designed = 0;
  for (int i = 0; i < count; ++i) {
    widths[i] =
        i == count - 1 ? std::max(panels_[i].width, this->width() - designed) : panels_[i].width;
    designed += panels_[i].width;
    // The frame and the text's margins (TextRect), and the gap to the next panel.
    needed[i] = fontMetrics().horizontalAdvance(panels_[i].text) + 5 + (i == count - 1 ? 0 : 2);
  }
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < count && widths[i] < needed[i]; ++j) {
      if (j == i) continue;
      const int spare = std::min(widths[j] - needed[j], needed[i] - widths[i]);
      if (spare <= 0) continue;
      widths[j] -= spare;
      widths[i] += spare;
    }
  }
  std::vector<int> lefts(count + 1, 0);
  for (int i = 0; i < count; ++i) lefts[i + 1] = lefts[i] + widths[i];
  return lefts;
}

QRect StatusBar::PanelRect(int index) const {
  if (index < 0 || index >= PanelCount()) return {};
  const std::vector<int> lefts = PanelLefts();
  const int left = lefts[index];
  // Two pixels of the bar's own edge above the panels, as a status bar draws.
  const int top = 2;
  const int height = std::max(0, this->height() - top);
  const int width =
      index == PanelCount() - 1 ? std::max(0, this->width() - left) : lefts[index + 1] - left - 2;
  return QRect(left, top, width, height);
}

void StatusBar::SetSimpleText(const QString& text) {
  simple_text_ = text;
  update();
  TellScreenReader();
}

void StatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  const QColor shadow = palette().color(QPalette::Mid);
  const QColor light = palette().color(QPalette::Light);
  const bool simple = ShowsSimpleText();
  for (int i = simple ? -1 : 0; i < (simple ? 0 : PanelCount()); ++i) {
    // The simple panel spans the whole bar, as the last panel's frame does.
    const QRect r = simple ? QRect(0, 2, width(), std::max(0, height() - 2)) : PanelRect(i);
    if (r.isEmpty()) continue;
    // Sunken frame: shadow on the top and left, light on the bottom and right.
    painter.setPen(shadow);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(light);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
    const QRect text = TextRect(r);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setClipRect(text);
    // A text longer than its panel ends in "…", never at the panel's edge;
    // the whole text is the panel's tool tip.
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(simple ? simple_text_ : panels_[i].text,
                                              Qt::ElideRight, text.width()));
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
