#pragma once
// Small controls of the main window that Qt has no exact counterpart for:
// the bar gauges (synchro bar and signal meter), the activity lamp, the
// status bar with fixed-width panels, and the buttons that carry a picture to
// the right of their caption.

#include <QColor>
#include <QPixmap>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

namespace vardolin {

// A bar that shows a value between 0 and its maximum in the bar colour over
// the background colour: horizontal bars fill from the left, vertical ones from
// the bottom up. No text is drawn in the bar.
class Gauge : public QWidget {
  Q_OBJECT

 public:
  Gauge(Qt::Orientation orientation, int maximum, QWidget* parent = nullptr);

  int Value() const { return value_; }
  // Stores 0 for a value below 0 and the maximum for a value above it.
  void SetValue(int value);
  int Maximum() const { return maximum_; }
  Qt::Orientation Orientation() const { return orientation_; }

  QColor BarColour() const { return bar_; }
  void SetBarColour(const QColor& colour);
  // Without a background colour of its own the gauge shows the button face.
  QColor BackgroundColour() const;
  void SetBackgroundColour(const QColor& colour);
  bool HasBorder() const { return border_; }
  // A single-line border around the bar area.
  void SetBorder(bool border);

  // The part of the widget that the bar covers at the current value.
  QRect BarRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect Inner() const;

  Qt::Orientation orientation_;
  int maximum_;
  int value_ = 0;
  QColor bar_ = Qt::black;
  std::optional<QColor> background_;
  bool border_ = false;
};

// A filled square without outline: the lamp that lights while characters
// arrive from the unit.
class Led : public QWidget {
  Q_OBJECT

 public:
  explicit Led(const QColor& colour, QWidget* parent = nullptr);
  QColor Colour() const { return colour_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
};

// A status bar of panels side by side, each with its own width; the last
// panel always reaches the right end of the bar, whatever its own width.
class StatusBar : public QWidget {
  Q_OBJECT

 public:
  explicit StatusBar(QWidget* parent = nullptr);

  void AddPanel(const QString& text, int width);
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  QString PanelText(int index) const;
  void SetPanelText(int index, const QString& text);
  // The panel's area in the bar, frame included: the designed width, or
  // more where the panel's text needs it and a neighbour's text leaves room.
  QRect PanelRect(int index) const;

  // One simple panel across the whole bar, in place of the panels, which
  // keep their texts meanwhile; an empty text gives the panels back.
  void SetSimpleText(const QString& text);
  QString SimpleText() const { return simple_text_; }
  bool ShowsSimpleText() const { return !simple_text_.isEmpty(); }

  // The whole text of a panel (-1: the simple panel) that its panel cuts,
  // which its tool tip shows; nothing for a text that fits.
  std::optional<QString> CutText(int index) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  static QRect TextRect(const QRect& panel);
  // Where each panel starts, and the end of the last.
  std::vector<int> PanelLefts() const;
  void TellScreenReader();

  struct Panel {
    QString text;
    int width;
  };
  std::vector<Panel> panels_;
  QString simple_text_;
};

// A push button with a small picture to the right of its caption: the picture
// sits `kGlyphMargin` pixels from the right edge, the caption ends
// `kGlyphSpacing` pixels left of the picture.
class GlyphButton : public QPushButton {
  Q_OBJECT

 public:
  static constexpr int kGlyphMargin = 2;
  static constexpr int kGlyphSpacing = 20;

  GlyphButton(const QPixmap& glyph, QWidget* parent = nullptr);

  const QPixmap& Glyph() const { return glyph_; }
  QRect GlyphRect() const;
  // The width left for the caption between the left edge and the picture.
  int CaptionRoom() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap glyph_;
};

}  // namespace vardolin
