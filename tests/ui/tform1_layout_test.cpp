// The window as the technician first sees it: every control's class, place,
// size, designed caption and hint, the Tab key order, and the start state.

#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolTip>
#include <QTreeWidget>
#include <map>
#include <string>
#include <vector>

#include "platform/error.h"
#include "tests/ui/form_fixture.h"

namespace vardolin::testing {
namespace {

// The MASTER, TEST and SMSPhone edits share this hint; Credit has one of its own although it takes
// the same kind of text.
constexpr const char* kPhoneHint = "Phone number in international format.";
constexpr const char* kSmsHint = "SMS text max. 40 characters.";
// Bevel1 surrounds the meter and has the same hint, so hovering beside Smeter explains it as well.
constexpr const char* kSignalHint = "Signal is good, when color is green or blue.";

// The expected look of one control. The tests run through these rows for the class, place and hint
// check, for the room of the captions and for the hover check, so a new row is covered by all
// three.
struct ControlRow {
  const char* name;
  const char* kind;     // class name
  const char* parent;   // object name of the parent widget
  QRect geometry;       // relative to the parent
  // An empty string is not the same as nullptr: Moni has a caption that must be empty, which is
  // checked, while for an edit or a gauge the check is left out.
  const char* caption;  // nullptr: the control has no caption
  const char* hint;
  // Kept apart from the hint text because the form stores a hint even for a control that never
  // shows it. An empty hint with true, as for LED, means that a hint set later would appear.
  bool shows_hint;
};

// clang-format off
const ControlRow kControls[] = {
    // On the window.
    {"Gauge1", "vardolin::Gauge", "Form1", {496, 40, 5, 265}, nullptr, "SynchroBar - if not green, communication is blocked.", true},
    {"LED", "vardolin::Led", "Form1", {494, 304, 9, 9}, nullptr, "", true},
    {"Bevel1", "QFrame", "Form1", {168, 320, 337, 25}, nullptr, kSignalHint, true},
    {"Smeter", "vardolin::Gauge", "Form1", {248, 328, 238, 9}, nullptr, kSignalHint, true},
    {"Label19", "QLabel", "Form1", {176, 326, 62, 13}, "Signal quality", "", false},
    {"PageControl1", "QTabWidget", "Form1", {8, 16, 481, 297}, nullptr, "", false},
    {"StatusBar1", "vardolin::StatusBar", "Form1", {0, 349, 511, 22}, nullptr, "", false},
    {"SaveToPC", "vardolin::GlyphButton", "Form1", {88, 320, 75, 25}, "Save", "Save all data (phone numbers and SMSs) to PC", true},
    {"LoadToPC", "vardolin::GlyphButton", "Form1", {8, 320, 73, 25}, "Load", "Load all data (phone numbers and SMSs) from PC", true},
    {"Moni", "QCheckBox", "Form1", {488, 324, 17, 17}, "", "", true},
    // PHONE page.
    {"PhoneBook", "QLabel", "PHONE", {216, 8, 148, 13}, "PhoneBook in Kestrune SIM", "", false},
    {"Image1", "QLabel", "PHONE", {408, 216, 41, 41}, nullptr, "", false},
    {"LoadPHONE", "QPushButton", "PHONE", {392, 24, 75, 25}, "Load PBook", "Load phone numbers from SIM.", true},
    {"TreeView1", "QTreeWidget", "PHONE", {208, 0, 177, 265}, nullptr, "", true},
    {"SavePhone", "QPushButton", "PHONE", {392, 56, 75, 25}, "Save PBook", "Save phone numbers to SIM", true},
    {"ButtonDeletePhone", "QPushButton", "PHONE", {392, 88, 75, 25}, "Delete PNum.", "Delete in tree selected phone number from SIM", true},
    {"PageControl2", "QTabWidget", "PHONE", {0, 8, 201, 257}, nullptr, "", false},
    {"PCTransfer", "QGroupBox", "PHONE", {392, 120, 73, 81}, "PC Transfer", "", false},
    {"FromSIM", "QPushButton", "PCTransfer", {8, 48, 57, 25}, "FromSIM", "", false},
    {"ToSIM", "QPushButton", "PCTransfer", {8, 16, 57, 25}, "ToSIM", "", false},
    // EMERGENCY page.
    {"Label1", "QLabel", "TabSheet2", {8, 12, 51, 13}, "MASTER1", "", false},
    {"MASTER1", "QLineEdit", "TabSheet2", {64, 8, 121, 21}, nullptr, kPhoneHint, true},
    {"Label2", "QLabel", "TabSheet2", {8, 36, 51, 13}, "MASTER2", "", false},
    {"MASTER2", "QLineEdit", "TabSheet2", {64, 32, 121, 21}, nullptr, kPhoneHint, true},
    {"Label3", "QLabel", "TabSheet2", {8, 60, 51, 13}, "MASTER3", "", false},
    {"MASTER3", "QLineEdit", "TabSheet2", {64, 56, 121, 21}, nullptr, kPhoneHint, true},
    {"Label4", "QLabel", "TabSheet2", {8, 84, 51, 13}, "MASTER4", "", false},
    {"MASTER4", "QLineEdit", "TabSheet2", {64, 80, 121, 21}, nullptr, kPhoneHint, true},
    {"Label5", "QLabel", "TabSheet2", {8, 108, 51, 13}, "MASTER5", "", false},
    {"MASTER5", "QLineEdit", "TabSheet2", {64, 104, 121, 21}, nullptr, kPhoneHint, true},
    {"Label14", "QLabel", "TabSheet2", {8, 132, 51, 13}, "MASTER6", "", false},
    {"MASTER6", "QLineEdit", "TabSheet2", {64, 128, 121, 21}, nullptr, kPhoneHint, true},
    {"Label15", "QLabel", "TabSheet2", {8, 156, 51, 13}, "MASTER7", "", false},
    {"MASTER7", "QLineEdit", "TabSheet2", {64, 152, 121, 21}, nullptr, kPhoneHint, true},
    {"Label16", "QLabel", "TabSheet2", {8, 180, 51, 13}, "MASTER8", "", false},
    {"MASTER8", "QLineEdit", "TabSheet2", {64, 176, 121, 21}, nullptr, kPhoneHint, true},
    // SERVICE page.
    {"Label17", "QLabel", "TabSheet3", {24, 12, 34, 13}, "TEST1", "", false},
    {"TEST1", "QLineEdit", "TabSheet3", {64, 8, 121, 21}, nullptr, kPhoneHint, true},
    {"Label20", "QLabel", "TabSheet3", {24, 36, 34, 13}, "TEST2", "", false},
    {"TEST2", "QLineEdit", "TabSheet3", {64, 32, 121, 21}, nullptr, kPhoneHint, true},
    {"Label21", "QLabel", "TabSheet3", {24, 60, 34, 13}, "TEST3", "", false},
    {"TEST3", "QLineEdit", "TabSheet3", {64, 56, 121, 21}, nullptr, kPhoneHint, true},
    {"Label22", "QLabel", "TabSheet3", {24, 84, 34, 13}, "TEST4", "", false},
    {"TEST4", "QLineEdit", "TabSheet3", {64, 80, 121, 21}, nullptr, kPhoneHint, true},
    {"Label23", "QLabel", "TabSheet3", {24, 108, 34, 13}, "TEST5", "", false},
    {"TEST5", "QLineEdit", "TabSheet3", {64, 104, 121, 21}, nullptr, kPhoneHint, true},
    {"Label24", "QLabel", "TabSheet3", {24, 132, 34, 13}, "TEST6", "", false},
    {"TEST6", "QLineEdit", "TabSheet3", {64, 128, 121, 21}, nullptr, kPhoneHint, true},
    {"Label25", "QLabel", "TabSheet3", {24, 156, 34, 13}, "TEST7", "", false},
    {"TEST7", "QLineEdit", "TabSheet3", {64, 152, 121, 21}, nullptr, kPhoneHint, true},
    {"Label26", "QLabel", "TabSheet3", {24, 180, 34, 13}, "TEST8", "", false},
    {"TEST8", "QLineEdit", "TabSheet3", {64, 176, 121, 21}, nullptr, kPhoneHint, true},
    {"Label18", "QLabel", "TabSheet3", {-1, 204, 63, 13}, "CRED.CODE", "", false},
    {"Credit", "QLineEdit", "TabSheet3", {64, 200, 121, 21}, nullptr, "Only information - not editable!", true},
    // SMS page.
    {"Label7", "QLabel", "SMS", {96, 8, 34, 13}, "Phone:", "", false},
    {"Label8", "QLabel", "SMS", {224, 8, 24, 13}, "Text:", "", false},
    {"Label6", "QLabel", "SMS", {8, 24, 54, 13}, "credit/start:", "", false},
    {"SMSPhone1", "QLineEdit", "SMS", {72, 24, 97, 21}, nullptr, kPhoneHint, true},
    {"SMSText1", "QLineEdit", "SMS", {168, 24, 217, 21}, nullptr, kSmsHint, true},
    {"Label9", "QLabel", "SMS", {8, 48, 49, 13}, "SMS Lift1:", "", false},
    {"SMSPhone2", "QLineEdit", "SMS", {72, 48, 97, 21}, nullptr, kPhoneHint, true},
    {"SMSText2", "QLineEdit", "SMS", {168, 48, 217, 21}, nullptr, kSmsHint, true},
    {"Label10", "QLabel", "SMS", {8, 72, 49, 13}, "SMS Lift2:", "", false},
    {"SMSPhone3", "QLineEdit", "SMS", {72, 72, 97, 21}, nullptr, kPhoneHint, true},
    {"SMStext3", "QLineEdit", "SMS", {168, 72, 217, 21}, nullptr, kSmsHint, true},
    {"Label11", "QLabel", "SMS", {8, 96, 58, 13}, "SMS input1:", "", false},
    {"SMSPhone4", "QLineEdit", "SMS", {72, 96, 97, 21}, nullptr, kPhoneHint, true},
    {"SMStext4", "QLineEdit", "SMS", {168, 96, 217, 21}, nullptr, kSmsHint, true},
    {"Label12", "QLabel", "SMS", {8, 120, 58, 13}, "SMS input2:", "", false},
    {"SMSPhone5", "QLineEdit", "SMS", {72, 120, 97, 21}, nullptr, kPhoneHint, true},
    {"SMStext5", "QLineEdit", "SMS", {168, 120, 217, 21}, nullptr, kSmsHint, true},
    {"Label13", "QLabel", "SMS", {8, 144, 58, 13}, "SMS input3:", "", false},
    {"SMSPhone6", "QLineEdit", "SMS", {72, 144, 97, 21}, nullptr, kPhoneHint, true},
    {"SMSText6", "QLineEdit", "SMS", {168, 144, 217, 21}, nullptr, kSmsHint, true},
    {"Image2", "QLabel", "SMS", {424, 128, 33, 41}, nullptr, "", false},
    {"GroupBox1", "QGroupBox", "SMS", {8, 176, 457, 89}, "SMSs in GSM Sentavo SIM", "", false},
    {"SMSs", "QPlainTextEdit", "GroupBox1", {8, 16, 441, 65}, nullptr, "", true},
    {"ButtonLoadSMS", "QPushButton", "SMS", {392, 24, 75, 25}, "Load SMSs", "Load SMSs from SIM.", true},
    {"ButtonSaveSMS", "QPushButton", "SMS", {392, 56, 75, 25}, "Save SMSs", "Save SMSs to SIM", true},
    {"ButtonDeleteSMS", "QPushButton", "SMS", {392, 88, 75, 25}, "Delele SMSs", "Delete all SMSs from SIM.", true},
    // MONITOR page.
    {"Monitor", "vardolin::MonitorView", "TabSheet1", {0, 0, 473, 265}, nullptr, "Monitoring serial comunication in Kestrune.", true},
};
// clang-format on

struct PageRow {
  // One tab page: the tab control that holds it, its position there counted from 0, and the
  // caption of its tab.
  const char* page;
  const char* page_control;
  int index;
  const char* caption;
};

// PageControl2 lies on the PHONE page, so TabSheet2 and TabSheet3 are pages within a page. The
// object names of three pages differ from their captions, for example TabSheet1 for MONITOR.
const PageRow kPages[] = {
    {"PHONE", "PageControl1", 0, "PHONE"},       {"SMS", "PageControl1", 1, "SMS"},
    {"TabSheet1", "PageControl1", 2, "MONITOR"}, {"TabSheet2", "PageControl2", 0, "EMERGENCY"},
    {"TabSheet3", "PageControl2", 1, "SERVICE"},
};

// Each parent's controls that take part in the Tab order, in that order.
struct FocusRow {
  const char* parent;
  // Only the order counts, not the distance. A container stands for the first stop inside it, so
  // it can be listed next to plain controls.
  std::vector<const char*> order;
};

// The MASTER edits run backwards, from MASTER8 up to MASTER1, while the TEST edits run forwards.
// On SMS the GroupBox1 row comes first although the box lies at the bottom of the page.
const FocusRow kFocusOrder[] = {
    {"Form1", {"PageControl1", "SaveToPC", "LoadToPC", "Moni"}},
    {"PHONE",
     {"LoadPHONE", "TreeView1", "SavePhone", "ButtonDeletePhone", "PageControl2", "PCTransfer"}},
    {"PCTransfer", {"FromSIM", "ToSIM"}},
    {"TabSheet2",
     {"MASTER8", "MASTER7", "MASTER6", "MASTER5", "MASTER4", "MASTER3", "MASTER2", "MASTER1"}},
    {"TabSheet3",
     {"TEST1", "TEST2", "TEST3", "TEST4", "TEST5", "TEST6", "TEST7", "TEST8", "Credit"}},
    {"SMS",
     {"GroupBox1", "SMSPhone1", "SMSText1", "SMSPhone2", "SMSText2", "SMSPhone3", "SMStext3",
      "SMSPhone4", "SMStext4", "SMSPhone5", "SMStext5", "SMSPhone6", "SMSText6", "ButtonLoadSMS",
      "ButtonSaveSMS", "ButtonDeleteSMS"}},
    {"GroupBox1", {"SMSs"}},
    {"TabSheet1", {"Monitor"}},
};

// Controls whose Tab column is a dash: they never take the focus.
const char* const kNoFocus[] = {"Gauge1",    "LED",    "Bevel1", "Smeter", "Label19", "StatusBar1",
                                "PhoneBook", "Image1", "Image2", "Label1", "Label18", "Label7"};

using ui_Layout = FormTest;

TEST_F(ui_Layout, EveryControlHasItsClassPlaceCaptionAndHint) {
  for (const ControlRow& row : kControls) {
    SCOPED_TRACE(row.name);
    // The lookup goes by object name, and a name that is not found ends the test here, before the
    // pointer is used.
    QWidget* widget = form->control(row.name);
    ASSERT_NE(widget, nullptr);
    // The name comes from Qt's meta-object, with its namespace. It is that of the exact class, so
    // a control replaced by one of a derived class with its own meta-object fails here.
    EXPECT_STREQ(widget->metaObject()->className(), row.kind);
    ASSERT_NE(widget->parentWidget(), nullptr);
    EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(row.parent));
    // Positions are relative to the parent, so they can be checked for pages that are not in front
    // as well.
    EXPECT_EQ(widget->geometry(), row.geometry);
    if (row.caption != nullptr) {
      EXPECT_EQ(form->Caption(row.name), row.caption);
    }
    EXPECT_EQ(form->Hint(row.name), row.hint);
    EXPECT_EQ(form->ShowsHint(row.name), row.shows_hint);
    // Hint() must return the stored text in each case, whereas Qt's tool tip is filled only for a
    // control that shows its hints.
    EXPECT_EQ(widget->toolTip(), row.shows_hint ? QString::fromLatin1(row.hint) : QString());
  }
}

TEST_F(ui_Layout, TabPagesHaveTheirCaptionsInOrder) {
  for (const PageRow& row : kPages) {
    SCOPED_TRACE(row.page);
    auto* pages = Get<QTabWidget>(row.page_control);
    QWidget* page = Get(row.page);
    ASSERT_TRUE(pages && page);
    // The position is taken from the tab control itself, so pages added in another order are
    // noticed even if their captions are right.
    EXPECT_EQ(pages->indexOf(page), row.index);
    EXPECT_EQ(pages->tabText(row.index), QString::fromLatin1(row.caption));
    EXPECT_EQ(form->Caption(row.page), row.caption);
    // A tip could come from the page or from its tab, so both are checked.
    EXPECT_EQ(page->toolTip(), QString());
    EXPECT_EQ(pages->tabBar()->tabToolTip(row.index), QString());
  }
  // The table has five rows; the two counts make sure that no further page exists which the loop
  // would not see.
  EXPECT_EQ(Get<QTabWidget>("PageControl1")->count(), 3);
  EXPECT_EQ(Get<QTabWidget>("PageControl2")->count(), 2);
}

TEST_F(ui_Layout, WindowIsAFixedDialogFrameWithCloseBoxOnly) {
  EXPECT_EQ(form->objectName(), "Form1");
  EXPECT_EQ(form->windowTitle(), "Vardolin");
  EXPECT_EQ(form->size(), QSize(511, 371));
  // Equal minimum and maximum sizes are what keep the window from being resized.
  EXPECT_EQ(form->minimumSize(), QSize(511, 371));
  EXPECT_EQ(form->maximumSize(), QSize(511, 371));
  const Qt::WindowFlags flags = form->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::Window));
  EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  // This flag switches off the title bar's default buttons, so only those asked for explicitly
  // remain. Without it the window system could add minimise and maximise again.
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(form->windowIcon().isNull());
  // An icon reports at most the size asked for, so this also fails if the largest picture in it is
  // smaller than 32 by 32.
  EXPECT_EQ(form->windowIcon().actualSize(QSize(32, 32)), QSize(32, 32));
  EXPECT_EQ(form->pos(), QPoint(191, 107));
}

TEST_F(ui_Layout, WindowFontIsLiberationSansElevenPixelsHigh) {
  // QFont only says what was asked for. QFontInfo tells which font was really matched, so a
  // missing family shows up here instead of as slightly wrong widths elsewhere.
  const QFontInfo info(form->font());
  EXPECT_EQ(info.family(), "Liberation Sans")
      << "install the fonts-liberation package for the designed look";
  EXPECT_EQ(info.pixelSize(), 11);
  // Every control but the status bar uses the window's font.
  EXPECT_EQ(Get("MASTER1")->font(), form->font());
  EXPECT_EQ(Get("Label19")->font(), form->font());
  // The status bar follows the application's font for QStatusBar, and the check after next makes
  // sure that this really differs from the window's font.
  EXPECT_EQ(Get("StatusBar1")->font().family(), QApplication::font("QStatusBar").family());
  EXPECT_NE(Get("StatusBar1")->font(), form->font());
}

// Where a control stands in the window's Tab cycle: the first place at which
// the focus lands on it or, for a container, on one of its controls.
std::map<const QWidget*, int> TabCycle(QWidget* window) {
  std::map<const QWidget*, int> place;
  int i = 0;
  // The focus chain is a ring through the window's widgets, so the walk is over when it comes back
  // to the window.
  for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
    // Only widgets that accept Tab and do not pass the focus on to a proxy get a number.
    // Visibility is not asked, so pages that are covered at the moment have their places, too.
    if ((w->focusPolicy() & Qt::TabFocus) && w->focusProxy() == nullptr && !place.count(w)) {
      place[w] = i++;
    }
  }
  return place;
}

// Returns the lowest place held by the control or by anything inside it, or -1 if neither is in
// the cycle. A group box whose buttons have the places 8 and 9 therefore stands at 8.
int TabPlace(const std::map<const QWidget*, int>& cycle, const QWidget* control) {
  int best = -1;
  for (const auto& [widget, place] : cycle) {
    if ((widget == control || control->isAncestorOf(widget)) && (best < 0 || place < best)) {
      best = place;
    }
  }
  return best;
}

TEST_F(ui_Layout, TabOrderWithinEachParentFollowsTheDesign) {
  const auto cycle = TabCycle(form.get());
  for (const FocusRow& row : kFocusOrder) {
    SCOPED_TRACE(row.parent);
    // Starting from -1 lets the very first place, 0, pass the comparison. The places must rise
    // strictly, so two neighbours in a row cannot share a stop.
    int previous = -1;
    for (const char* name : row.order) {
      const QWidget* control = Get(name);
      ASSERT_NE(control, nullptr);
      // Both checks are needed for a clear message: a control missing from the cycle has -1, which
      // the first one names as missing and not just as early.
      const int place = TabPlace(cycle, control);
      EXPECT_GE(place, 0) << name << " is not in the Tab cycle";
      EXPECT_GT(place, previous) << name << " comes too early";
      previous = place;
    }
  }
  // The page control is the first stop after the window itself.
  EXPECT_EQ(TabPlace(cycle, Get("PageControl1")), 0);
  for (const char* name : kNoFocus) {
    // These must refuse the focus altogether, by mouse as well as by Tab.
    EXPECT_EQ(Get(name)->focusPolicy(), Qt::NoFocus) << name;
  }
}

// Presses Tab on the focused control and returns where the focus went.
QString TabFrom(QWidget* window) {
  QWidget* focused = QApplication::focusWidget();
  if (focused == nullptr) return QStringLiteral("<none>");
  QTest::keyClick(focused, Qt::Key_Tab);
  QWidget* now = window->focusWidget();
  if (now == nullptr) return QStringLiteral("<none>");
  // A page control takes the focus through its tab bar.
  if (qobject_cast<QTabBar*>(now) != nullptr) return now->parentWidget()->objectName();
  return now->objectName();
}

// One walk with the Tab key: which pages are in front, whether the PC Transfer box is shown, the
// control that starts with the focus, and the stops that follow.
struct TabWalk {
  const char* outer_page;
  const char* inner_page;
  bool pc_transfer_visible;
  const char* start;
  // The starting control is not listed, so the first entry is where the first Tab leads.
  std::vector<const char*> stops;
};

TEST_F(ui_Layout, TabKeyWalksThePagesInDesignedOrder) {
  // The first walk goes full circle: 19 presses lead from MASTER8 through the window and back to
  // it. In the second the PC Transfer box is hidden, so Tab goes from Credit straight to SaveToPC
  // and skips FromSIM and ToSIM.
  const TabWalk walks[] = {
      {"PHONE",
       "TabSheet2",
       true,
       "MASTER8",
       {"MASTER7", "MASTER6", "MASTER5", "MASTER4", "MASTER3", "MASTER2", "MASTER1", "FromSIM",
        "ToSIM", "SaveToPC", "LoadToPC", "Moni", "PageControl1", "LoadPHONE", "TreeView1",
        "SavePhone", "ButtonDeletePhone", "PageControl2", "MASTER8"}},
      {"PHONE",
       "TabSheet3",
       false,
       "TEST1",
       {"TEST2", "TEST3", "TEST4", "TEST5", "TEST6", "TEST7", "TEST8", "Credit", "SaveToPC"}},
      {"SMS",
       "TabSheet2",
       true,
       "SMSs",
       {"SMSPhone1", "SMSText1", "SMSPhone2", "SMSText2", "SMSPhone3", "SMStext3", "SMSPhone4",
        "SMStext4", "SMSPhone5", "SMStext5", "SMSPhone6", "SMSText6", "ButtonLoadSMS",
        "ButtonSaveSMS", "ButtonDeleteSMS", "SaveToPC"}},
      {"TabSheet1",
       "TabSheet2",
       true,
       "Monitor",
       {"SaveToPC", "LoadToPC", "Moni", "PageControl1", "Monitor"}},
  };
  ShowActive();
  for (const TabWalk& walk : walks) {
    SCOPED_TRACE(walk.start);
    // Both tab controls are set for every walk, since controls on covered pages are skipped by the
    // Tab key and the previous walk may have left other pages in front.
    Get<QTabWidget>("PageControl1")->setCurrentWidget(Get(walk.outer_page));
    Get<QTabWidget>("PageControl2")->setCurrentWidget(Get(walk.inner_page));
    Get("PCTransfer")->setVisible(walk.pc_transfer_visible);
    Get(walk.start)->setFocus(Qt::TabFocusReason);
    // If the start did not get the focus, each later stop would be off as well, so the test ends
    // here.
    ASSERT_EQ(QApplication::focusWidget(), Get(walk.start));
    QStringList expected;
    QStringList visited;
    for (const char* stop : walk.stops) {
      expected << QString::fromLatin1(stop);
      visited << TabFrom(form.get());
    }
    // Comparing the joined names prints the whole walk on a failure, which shows where it left the
    // expected order.
    EXPECT_EQ(visited.join(' '), expected.join(' '));
  }
}

TEST_F(ui_Layout, StatusBarHasThreePanelsTheLastReachingTheRightEnd) {
  auto* bar = Get<StatusBar>("StatusBar1");
  ASSERT_EQ(bar->PanelCount(), 3);
  EXPECT_EQ(bar->PanelText(0), "Operator:");
  EXPECT_EQ(bar->PanelText(1), "SMS centrum:");
  EXPECT_EQ(bar->PanelText(2), "Ver: 5.1");
  EXPECT_EQ(bar->PanelRect(0).left(), 0);
  EXPECT_EQ(bar->PanelRect(1).left(), 260);
  EXPECT_EQ(bar->PanelRect(2).left(), 450);
  // right() of a QRect is its last column, not the one after it, so at a width of 511 the panel
  // has to end at 510 and is 61 pixels wide.
  EXPECT_EQ(bar->PanelRect(2).right(), bar->width() - 1);
  // Designed 20 pixels wide, the version panel still shows its text whole.
  EXPECT_LE(bar->fontMetrics().horizontalAdvance("Ver: 5.1") + 5, bar->PanelRect(2).width());
}

TEST_F(ui_Layout, StartStateAsTheTechnicianFirstSeesIt) {
  EXPECT_EQ(Get<QTabWidget>("PageControl1")->currentWidget(), Get("PHONE"));
  EXPECT_EQ(Get<QTabWidget>("PageControl2")->currentWidget(), Get("TabSheet2"));
  // Gauges: empty, their colours and maxima.
  auto* synchro = Get<Gauge>("Gauge1");
  // Both gauges start at 0; their maxima, 27 and 31, are the limits that later values are held to.
  EXPECT_EQ(synchro->Value(), 0);
  EXPECT_EQ(synchro->Maximum(), 27);
  EXPECT_EQ(synchro->Orientation(), Qt::Vertical);
  EXPECT_EQ(synchro->BarColour(), QColor(0, 255, 0));
  EXPECT_EQ(synchro->BackgroundColour(), form->palette().color(QPalette::Window));
  EXPECT_FALSE(synchro->HasBorder());
  auto* meter = Get<Gauge>("Smeter");
  EXPECT_EQ(meter->Value(), 0);
  EXPECT_EQ(meter->Maximum(), 31);
  EXPECT_EQ(meter->Orientation(), Qt::Horizontal);
  // The meter's bar is black until a signal colour is set, which cannot be seen while the value is
  // 0.
  EXPECT_EQ(meter->BarColour(), QColor(Qt::black));
  EXPECT_EQ(meter->BackgroundColour(), QColor(160, 160, 164));
  EXPECT_TRUE(meter->HasBorder());
  // Lamp: a red square, disabled and hidden.
  auto* led = Get<Led>("LED");
  EXPECT_EQ(led->Colour(), QColor(255, 0, 0));
  EXPECT_FALSE(led->isEnabled());
  // Shown or not, a child of an unshown window is not visible, so the lamp's own hidden flag is
  // checked.
  EXPECT_TRUE(led->isHidden());
  EXPECT_TRUE(Get<QCheckBox>("Moni")->isChecked());
  EXPECT_FALSE(Get("PCTransfer")->isHidden());  // start-up hides it, not the window
  for (const char* name : {"LoadPHONE", "SavePhone", "ButtonDeletePhone", "ButtonLoadSMS",
                           "ButtonSaveSMS", "ButtonDeleteSMS", "SaveToPC", "LoadToPC"}) {
    EXPECT_TRUE(Get(name)->isEnabled()) << name;
  }
  // Edits empty and editable, the credit code too; memos empty and read-only.
  for (const ValueField& field : kValueFields) {
    auto* edit = Get<QLineEdit>(std::string(field.name).c_str());
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->text().isEmpty()) << field.name;
    EXPECT_FALSE(edit->isReadOnly()) << field.name;
    // This is the default of QLineEdit. The limits on length are left to the change handlers,
    // which see a pasted text whole; a limit in the edit would cut it before the filter had its
    // turn.
    EXPECT_EQ(edit->maxLength(), 32767) << field.name << " has a length limit of its own";
  }
  auto* memo = Get<QPlainTextEdit>("SMSs");
  EXPECT_TRUE(memo->isReadOnly());
  EXPECT_TRUE(memo->toPlainText().isEmpty());
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // The log: empty, read-only (it has no way to edit a row), rows on the
  // button face, the vertical scroll bar always there.
  auto* monitor = Get<MonitorView>("Monitor");
  EXPECT_EQ(monitor->RowCount(), 0u);
  EXPECT_EQ(monitor->log().size(), 0u);
  EXPECT_EQ(monitor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(monitor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_FALSE(monitor->ShowsTimes());
  EXPECT_FALSE(monitor->ShowsSent());
  // The view paints its rows on the Base colour, so that role has to carry the window's colour.
  // The next two checks make sure that the viewport really fills itself with it.
  EXPECT_EQ(monitor->palette().color(QPalette::Base), form->palette().color(QPalette::Window));
  EXPECT_EQ(monitor->viewport()->backgroundRole(), QPalette::Base);
  EXPECT_TRUE(monitor->viewport()->autoFillBackground());
  auto* tree = Get<QTreeWidget>("TreeView1");
  EXPECT_EQ(tree->topLevelItemCount(), 0);
  // The node texts are read back to find the entry to work on, as the delete button does, so they
  // must not be changed by hand.
  EXPECT_EQ(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(tree->indentation(), 19);
  EXPECT_TRUE(tree->rootIsDecorated());
  EXPECT_TRUE(Get<QLabel>("Label18")->autoFillBackground());
  // The one-second timer runs from the start.
  ASSERT_NE(form->timer(), nullptr);
  EXPECT_EQ(form->timer()->objectName(), "Timer1");
  EXPECT_EQ(form->timer()->interval(), 1000);
  EXPECT_TRUE(form->timer()->isActive());
}

TEST_F(ui_Layout, PicturesHaveTheirDesignedSizes) {
  // The pictures are as large as the labels that hold them, so they are neither cut nor surrounded
  // by empty space.
  EXPECT_EQ(Get<QLabel>("Image1")->pixmap().size(), QSize(41, 41));
  EXPECT_EQ(Get<QLabel>("Image2")->pixmap().size(), QSize(33, 41));
  EXPECT_EQ(Get<GlyphButton>("SaveToPC")->Glyph().size(), QSize(17, 17));
  EXPECT_EQ(Get<GlyphButton>("LoadToPC")->Glyph().size(), QSize(17, 17));
  // The pictures sit to the right of the captions, two pixels from the edge.
  const QRect glyph = Get<GlyphButton>("SaveToPC")->GlyphRect();
  // The button is 75 wide, so its last column is 74, and two free pixels put the picture's last
  // column at 72.
  EXPECT_EQ(glyph.right(), 75 - 1 - 2);
}

TEST_F(ui_Layout, FileDialogsOfTheDataFile) {
  EXPECT_EQ(form->OpenDialog1, nullptr);  // built at the first Save or Load
  // The dialogs exist from here on, so the lookups by name and the two pointers below depend on
  // this call.
  form->BuildFileDialogs();
  for (const char* name : {"OpenDialog1", "SaveDialog1"}) {
    SCOPED_TRACE(name);
    auto* dialog = Get<QFileDialog>(name);
    ASSERT_NE(dialog, nullptr);
    // The suffix is added to a name typed without one. The filter has no dot, so it matches every
    // name that ends in kvt.
    EXPECT_EQ(dialog->defaultSuffix(), "kvt");
    EXPECT_EQ(dialog->nameFilters(), QStringList{"kvt (*kvt)"});
    // With Qt's own dialog the settings checked here apply in the same way on each desktop.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    // This mode also accepts the name of a file that does not exist yet, in the open dialog as
    // well as in the save dialog.
    EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
  }
  EXPECT_EQ(form->OpenDialog1->acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(form->SaveDialog1->acceptMode(), QFileDialog::AcceptSave);
  // The dialog itself does not ask before an existing file is chosen, so a caller that wants the
  // question has to put it.
  EXPECT_TRUE(form->SaveDialog1->testOption(QFileDialog::DontConfirmOverwrite));
}

// The room a control leaves its caption.
int CaptionRoom(const QWidget* widget) {
  // Asked first because the picture shares the button's width with the caption; the general rule
  // at the end would count the picture's place as room for text.
  if (const auto* glyph = qobject_cast<const GlyphButton*>(widget)) return glyph->CaptionRoom();
  // A label has no frame to allow for, so its whole width is available.
  if (qobject_cast<const QLabel*>(widget)) return widget->width();
  return widget->width() - 8;  // buttons and group boxes: the frame and a little air
}

TEST_F(ui_Layout, NoDesignedCaptionIsCutOff) {
  for (const ControlRow& row : kControls) {
    // Moni is left out by the second condition: its caption is empty, and it is only 17 pixels
    // wide.
    if (row.caption == nullptr || *row.caption == '\0') continue;
    const QWidget* widget = Get(row.name);
    const int needed = widget->fontMetrics().horizontalAdvance(QString::fromLatin1(row.caption));
    // For "Load PBook" the room is 75 - 8 = 67 pixels. The width needed depends on the font, so a
    // substitute font can make this fail although the layout is unchanged.
    EXPECT_LE(needed, CaptionRoom(widget)) << row.name << " cuts \"" << row.caption << "\"";
  }
  // Tabs are as wide as their captions, and all of a page control's tabs fit
  // in one row.
  ShowActive();
  // The tabs get their final places when the window is shown, so they are measured only after
  // that.
  for (const char* name : {"PageControl1", "PageControl2"}) {
    auto* pages = Get<QTabWidget>(name);
    const QTabBar* tabs = pages->tabBar();
    for (int i = 0; i < tabs->count(); ++i) {
      EXPECT_LE(tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)), tabs->tabRect(i).width())
          << name << " tab " << i;
    }
    // If the last tab ends within the page control, all those before it do as well, and no scroll
    // arrows are needed.
    EXPECT_LE(tabs->tabRect(tabs->count() - 1).right(), pages->width()) << name;
  }
}

TEST_F(ui_Layout, HintIsKeptEverywhereButShownOnlyWhereDesigned) {
  // A label shows no hint even when it is given one...
  form->SetHint("Label1", "a label's hint");
  EXPECT_EQ(form->Hint("Label1"), "a label's hint");
  EXPECT_EQ(Get("Label1")->toolTip(), QString());
  form->SetHint("PageControl2", "pages");
  EXPECT_EQ(Get("PageControl2")->toolTip(), QString());
  // ...the controls that show their hints show the new one.
  form->SetHint("Moni", "Check to ask for the signal");
  EXPECT_EQ(Get("Moni")->toolTip(), "Check to ask for the signal");
  form->SetHint("Credit", "code to assure credit level");
  EXPECT_EQ(Get("Credit")->toolTip(), "code to assure credit level");
  // An empty hint takes the tool tip away again; the earlier text must not remain.
  form->SetHint("Credit", "");
  EXPECT_EQ(Get("Credit")->toolTip(), QString());
  // Hints are UTF-8, as the settings layer hands them over.
  form->SetHint("SMSs", "V\xC3\xBDpis SMS");
  EXPECT_EQ(Get("SMSs")->toolTip(), QString::fromUtf8("V\xC3\xBDpis SMS"));
  EXPECT_EQ(form->Hint("SMSs"), "V\xC3\xBDpis SMS");
  // An unknown name is an error for setting and for reading, so a misspelt control name does not
  // pass unnoticed.
  EXPECT_THROW(form->SetHint("NoSuchControl", "x"), Error);
  EXPECT_THROW((void)form->Hint("NoSuchControl"), Error);
}

// The tool tip that hovering at `point` (window coordinates) shows.
// A tool tip fades out some time after it is hidden, so a marker tip stands
// in for "none": it stays only when hovering shows no tip of its own.
QString TipAt(QWidget* window, QPoint point) {
  const QString marker = QStringLiteral("no tool tip");
  // The marker is put up first, so a tip left from an earlier call cannot be mistaken for this
  // one's.
  QToolTip::showText(window->mapToGlobal(QPoint(1, 1)), marker, window);
  // childAt() finds the innermost visible child. Hidden controls and covered pages are passed
  // over, so the caller has to bring the right page to the front first.
  QWidget* target = window->childAt(point);
  if (target == nullptr) target = window;
  QHelpEvent hover(QEvent::ToolTip, target->mapFrom(window, point), window->mapToGlobal(point));
  // Qt offers a tool tip event that a widget ignores to its parent, and so on upwards. A label
  // without a tip would therefore show that of its page or group box if they had one.
  QApplication::sendEvent(target, &hover);
  const QString tip = QToolTip::text();
  return tip == marker ? QString() : tip;
}

TEST_F(ui_Layout, HoveringShowsTheHintOnlyOverControlsThatShowHints) {
  // Each control gets its own name as its hint, including those that must not show it. The tip
  // then tells which control answered, and a tip from a silent control or its parent cannot go
  // unnoticed.
  for (const ControlRow& row : kControls) form->SetHint(row.name, row.name);
  // The lamp starts hidden, and hovering over it would find the control beneath.
  form->SetLedVisible(true);
  ShowActive();
  struct Hover {
    const char* page;     // outer page shown
    const char* control;  // hovered in its middle
    const char* tip;      // expected tool tip, "" for none
  };
  const Hover hovers[] = {
      {"PHONE", "Label1", ""},
      {"PHONE", "MASTER1", "MASTER1"},
      {"PHONE", "TreeView1", "TreeView1"},
      {"PHONE", "LoadPHONE", "LoadPHONE"},
      {"PHONE", "Image1", ""},
      {"PHONE", "FromSIM", ""},
      {"PHONE", "Gauge1", "Gauge1"},
      {"PHONE", "LED", "LED"},
      {"PHONE", "Smeter", "Smeter"},
      {"PHONE", "Label19", ""},
      {"PHONE", "Moni", "Moni"},
      {"PHONE", "SaveToPC", "SaveToPC"},
      {"PHONE", "StatusBar1", ""},
      {"SMS", "SMSs", "SMSs"},
      {"SMS", "SMStext3", "SMStext3"},
      {"SMS", "Label6", ""},
      {"SMS", "Image2", ""},
      {"TabSheet1", "Monitor", "Monitor"},
  };
  for (const Hover& hover : hovers) {
    SCOPED_TRACE(hover.control);
    Get<QTabWidget>("PageControl1")->setCurrentWidget(Get(hover.page));
    const QWidget* control = Get(hover.control);
    // The middle is worked out after the page change and translated into window coordinates, which
    // is what TipAt() expects.
    const QPoint middle = control->mapTo(form.get(), control->rect().center());
    EXPECT_EQ(TipAt(form.get(), middle), QString::fromLatin1(hover.tip));
  }
  // The bevel shows its hint where no other control covers it...
  EXPECT_EQ(TipAt(form.get(), QPoint(171, 340)), "Bevel1");
  // ...while tabs and group box titles show none.
  Get<QTabWidget>("PageControl1")->setCurrentWidget(Get("PHONE"));
  for (const char* name : {"PageControl1", "PageControl2"}) {
    const QTabBar* tabs = Get<QTabWidget>(name)->tabBar();
    EXPECT_EQ(TipAt(form.get(), tabs->mapTo(form.get(), tabs->tabRect(0).center())), "") << name;
  }
  // The point is given within the group box, four pixels below its upper edge, where the title is.
  EXPECT_EQ(TipAt(form.get(), Get("PCTransfer")->mapTo(form.get(), QPoint(30, 4))), "");
  Get<QTabWidget>("PageControl1")->setCurrentWidget(Get("SMS"));
  EXPECT_EQ(TipAt(form.get(), Get("GroupBox1")->mapTo(form.get(), QPoint(60, 4))), "");
  // Takes the last tip down so that it does not stay on the screen after the test.
  QToolTip::hideText();
}

TEST_F(ui_Layout, CaptionsCanBeReplacedByName) {
  form->SetCaption("LoadPHONE", "Nacist");
  EXPECT_EQ(Get<QPushButton>("LoadPHONE")->text(), "Nacist");
  // An empty caption is a valid one: it replaces the old text and does not bring the designed
  // caption back.
  form->SetCaption("LoadPHONE", "");
  EXPECT_EQ(form->Caption("LoadPHONE"), "");
  form->SetCaption("GroupBox1", "SMS na SIM");
  EXPECT_EQ(Get<QGroupBox>("GroupBox1")->title(), "SMS na SIM");
  // A page's caption is the text of its tab, so it has to arrive at the tab control that holds the
  // page: TabSheet3 is tab 1 of PageControl2, TabSheet1 is tab 2 of PageControl1.
  form->SetCaption("TabSheet3", "SERVIS");
  EXPECT_EQ(Get<QTabWidget>("PageControl2")->tabText(1), "SERVIS");
  form->SetCaption("TabSheet1", "MONITOR2");
  EXPECT_EQ(Get<QTabWidget>("PageControl1")->tabText(2), "MONITOR2");
  form->SetCaption("Label6", "SMS credit:");
  EXPECT_EQ(Get<QLabel>("Label6")->text(), "SMS credit:");
  form->SetCaption("Label7", "\xC4\x8C\xC3\xADslo:");  // UTF-8
  EXPECT_EQ(Get<QLabel>("Label7")->text(), QString::fromUtf8("\xC4\x8C\xC3\xADslo:"));
  EXPECT_EQ(form->Caption("Label7"), "\xC4\x8C\xC3\xADslo:");
  // A caption longer than its label widens the label rather than being cut.
  form->SetCaption("Label1", "NOUZOVE CISLO 1");
  auto* label = Get<QLabel>("Label1");
  EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance("NOUZOVE CISLO 1"));
  // The label grows to the right only; its upper left corner stays where the design put it.
  EXPECT_EQ(label->pos(), QPoint(8, 12));
  // A control that exists but has no caption is refused with the same Error as a name that does
  // not exist.
  EXPECT_THROW(form->SetCaption("MASTER1", "x"), Error);  // an edit has no caption
  EXPECT_THROW(form->SetCaption("NoSuchControl", "x"), Error);
}

}  // namespace
}  // namespace vardolin::testing
