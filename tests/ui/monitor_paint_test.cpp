// How the MONITOR log reaches the screen: once a frame, moving the rows
// already drawn and drawing only the new ones. What it draws is compared,
// pixel for pixel, with the plain way (every change repaints the whole page,
// every row laid out anew), for the same content reached in the same steps;
// and a burst of lines, each in a read of its own, is counted in paints.

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/deadline.h"
#include "tests/ui/form_fixture.h"
#include "ui/monitor_view.h"

namespace vardolin::testing {
namespace {

// Counts a widget's paint events and the height of the largest.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;
  int tallest = 0;
  void Reset() { paints = tallest = 0; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++paints;
      tallest =
          std::max(tallest, static_cast<QPaintEvent*>(event)->region().boundingRect().height());
    }
    return false;
  }
};

class ui_MonitorPaint : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    monitor = form->Monitor;
    monitor->SetClock([this] { return now_ms; });
    form->timer()->stop();
    form->PageControl1->setCurrentWidget(form->TabSheet1);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  // One line from the unit in a read of its own, and the event loop's turn
  // after it, as lines arrive at the line rate.
  void ReceiveOne(const std::string& line) {
    port.Receive(line + "\r\n");
    form->ApdComPort1TriggerAvail(static_cast<std::uint16_t>(line.size() + 2));
    QApplication::processEvents();
  }
  // Until the frame due is drawn.
  static void AwaitFrame(MonitorView* view) {
    ASSERT_TRUE(QTest::qWaitFor([view] { return !view->FramePending(); }, kDeadlineMs));
    QApplication::processEvents();
  }
  MonitorView* monitor = nullptr;
  std::int64_t now_ms = QDateTime(QDate(2026, 12, 14), QTime(10, 22, 33, 45)).toMSecsSinceEpoch();
};

// The pixels of a widget as they stand on the screen (the window's backing
// store), not drawn anew.
QImage OnScreen(QWidget* widget) {
  const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
  return widget->screen()
      ->grabWindow(widget->window()->winId(), at.x(), at.y(), widget->width(), widget->height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

QImage Rendered(QWidget* widget) {
  return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int DifferentPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  }
  return n;
}

// The same content, reached in the same steps, in the window's log and in a
// log of the same size, font and colours drawn the plain way: the window's
// log on the screen, and drawn anew, is what the plain way draws. The steps
// take the log through everything that moves rows: a short log, one line a
// frame, several, more than a page at once, every kind of row, the toggles,
// a view scrolled up while lines arrive, a selection, the way back to the
// bottom, another code page and the oldest rows giving way.
TEST_F(ui_MonitorPaint, DrawsWhatThePlainFullRepaintDraws) {
  MonitorView plain;
  plain.setAttribute(Qt::WA_ShowWithoutActivating);
  plain.setFocusPolicy(Qt::NoFocus);
  plain.setFont(monitor->font());
  // One colour whether or not a window is active: which one is, is not the
  // point here.
  QPalette palette = monitor->palette();
  for (int role = 0; role < QPalette::NColorRoles; ++role) {
    const auto r = static_cast<QPalette::ColorRole>(role);
    palette.setBrush(QPalette::Inactive, r, palette.brush(QPalette::Active, r));
  }
  monitor->setPalette(palette);
  plain.setPalette(palette);
  plain.resize(monitor->size());
  plain.SetClock([this] { return now_ms; });
  plain.SetPlainPainting(true);
  plain.show();
  // What is drawn does not depend on how often: frames close together keep
  // the test short.
  monitor->SetFrameInterval(10);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
  monitor->clearFocus();

  int n = 0;
  const auto lines = [&n](MonitorView* v, int count, bool frame_each) {
    for (int i = 0; i < count; ++i) {
      v->AppendReceived("+CSQ: " + std::to_string(n++ % 32) + ",99");
      if (frame_each) AwaitFrame(v);
    }
  };
  const auto wheel = [](MonitorView* v, int notches) {
    QWheelEvent event(QPointF(40, 40), v->viewport()->mapToGlobal(QPointF(40, 40)), QPoint(),
                      QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(v->viewport(), &event);
  };
  struct Step {
    const char* what;
    std::function<void(MonitorView*)> act;
  };
  const std::vector<Step> steps = {
      {"a short log", [&](MonitorView* v) { lines(v, 5, false); }},
      {"one line a frame", [&](MonitorView* v) { lines(v, 30, true); }},
      {"three lines a frame",
       [&](MonitorView* v) {
         for (int i = 0; i < 8; ++i) {
           lines(v, 3, false);
           AwaitFrame(v);
         }
       }},
      {"more than a page at once", [&](MonitorView* v) { lines(v, 70, false); }},
      {"every kind of row",
       [&](MonitorView* v) {
         v->AppendReceived("");
         v->AppendNote("line too long: cut at 4096 bytes");
         v->AppendSent("AT+CSQ\r\n");
         v->AppendReceived(std::string(300, 'W') + " the end of a long line");
         v->AppendReceived("\x7F \xB0 \xE9t\xE9 \x85");
         AwaitFrame(v);
         v->AppendReceived("+CMGL: 1,\"REC READ\",\"+420601111111\",,\"24/05/01,10:15:00+08\"");
       }},
      {"times and sent commands shown",
       [&](MonitorView* v) {
         v->SetShowTimes(true);
         v->SetShowSent(true);
         v->AppendSent(" Credit check\x1A");
         lines(v, 4, true);
       }},
      {"scrolled up while lines arrive",
       [&](MonitorView* v) {
         wheel(v, 2);
         lines(v, 12, true);
         lines(v, 40, false);
       }},
      {"scrolled down a row", [&](MonitorView* v) { wheel(v, -1); }},
      {"a selection",
       [&](MonitorView* v) {
         v->SelectRows(v->FirstVisibleRow() + 2, v->FirstVisibleRow() + 4);
         lines(v, 3, true);
       }},
      {"back at the bottom",
       [&](MonitorView* v) {
         QTest::keyClick(v, Qt::Key_End);
         lines(v, 10, true);
       }},
      {"UTF-8",
       [&](MonitorView* v) {
         v->SetShowTimes(false);
         v->SetCodePage(LogCodePage::Utf8());
         v->AppendReceived("P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD");
         v->AppendReceived("ill-formed \xC3 \xE2\x82 \xFF \xED\xA0\x80");
         lines(v, 2, true);
       }},
      {"the oldest give way",
       [&](MonitorView* v) {
         v->SetLogBytes(400 * 1024);
         lines(v, 5000, false);
         AwaitFrame(v);
         lines(v, 3, true);
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const int start = n;
    step.act(&plain);
    n = start;
    step.act(monitor);
    AwaitFrame(monitor);
    QApplication::processEvents();
    ASSERT_EQ(monitor->RowCount(), plain.RowCount());
    ASSERT_EQ(monitor->FirstVisibleRow(), plain.FirstVisibleRow());
    ASSERT_EQ(monitor->hasFocus(), plain.hasFocus());
    const QImage reference = Rendered(&plain);
    EXPECT_EQ(DifferentPixels(Rendered(monitor), reference), 0) << "drawn anew";
    EXPECT_EQ(DifferentPixels(OnScreen(monitor), reference), 0) << "on the screen";
  }
  EXPECT_GT(monitor->log().FirstEntry(), 0u) << "the last step removed nothing";
}

// Lines that arrive each in a read of its own are drawn once a frame: none
// of them paints before its frame, and the frame that follows one line at
// the bottom of a full page draws that row (and the cut row below it), not
// the page; the scroll bar, whose slider stands still at the bottom of a
// long log, is not drawn again at all. The log still shows every line and
// follows the newest.
TEST_F(ui_MonitorPaint, LinesInSeparateReadsCostOnePaintAFrame) {
  for (int i = 0; i < 2000; ++i) monitor->AppendReceived("+CSQ: 21,99 #" + std::to_string(i));
  AwaitFrame(monitor);
  PaintCounter view(monitor->viewport());
  PaintCounter bar(monitor->verticalScrollBar());

  // No frame comes during the burst.
  monitor->SetFrameInterval(24 * 3600 * 1000);
  for (int i = 0; i < 300; ++i) ReceiveOne("+CSQ: 20,99 burst " + std::to_string(i));
  EXPECT_EQ(view.paints, 0);
  EXPECT_EQ(bar.paints, 0);
  EXPECT_EQ(monitor->RowCount(), 2300u);
  EXPECT_EQ(monitor->RowText(2299), "+CSQ: 20,99 burst 299");
  EXPECT_TRUE(monitor->IsFollowing());
  monitor->Flush();
  QApplication::processEvents();
  EXPECT_EQ(view.paints, 1);
  EXPECT_LE(bar.paints, 1);

  // One line a frame.
  monitor->SetFrameInterval(MonitorView::kFrameMs);
  view.Reset();
  bar.Reset();
  const int pitch = monitor->fontMetrics().lineSpacing();
  for (int i = 0; i < 20; ++i) {
    ReceiveOne("+CSQ: 19,99 one " + std::to_string(i));
    AwaitFrame(monitor);
  }
  EXPECT_EQ(view.paints, 20);
  EXPECT_LT(view.tallest, 2 * pitch) << "a frame drew more than the new row";
  EXPECT_EQ(bar.paints, 0);
  EXPECT_EQ(monitor->RowText(monitor->RowCount() - 1), "+CSQ: 19,99 one 19");
  EXPECT_EQ(monitor->FirstVisibleRow(), monitor->RowCount() - monitor->VisibleRows());
  EXPECT_EQ(OnScreen(monitor), Rendered(monitor));
}

// A row cut short shows whole in its tool tip, in lines of a hundred
// characters, as plain text; anywhere else the log's hint shows.
TEST_F(ui_MonitorPaint, RowCutShortShowsWholeInItsToolTip) {
  const std::string long_line = "<b>" + std::string(150, 'x') + "</b> end";
  monitor->AppendReceived("OK");
  monitor->AppendReceived(long_line);
  AwaitFrame(monitor);
  const int pitch = monitor->fontMetrics().lineSpacing();
  const auto tip_at_row = [&](int row) {
    const QPoint at(60, row * pitch + pitch / 2);
    QHelpEvent event(QEvent::ToolTip, at, monitor->viewport()->mapToGlobal(at));
    QApplication::sendEvent(monitor->viewport(), &event);
    QApplication::processEvents();
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  const QString tip = tip_at_row(1);
  EXPECT_EQ(tip, "<p style=\"white-space:pre\">&lt;b&gt;" + QString(97, 'x') + "<br>" +
                     QString(53, 'x') + "&lt;/b&gt; end</p>");
  EXPECT_EQ(tip_at_row(0), monitor->toolTip());
  EXPECT_FALSE(monitor->toolTip().isEmpty());
  QToolTip::hideText();
}

}  // namespace
}  // namespace vardolin::testing
