// The window as a screen reader sees it, through Qt's accessibility
// interface (what the AT-SPI bridge passes on): every control shown has a
// name and a role, and a value where it has one; edits are named by their
// labels, the gauges give their values, the status bar its texts, the tree
// its entries and the log its rows. And the keyboard: a label's mnemonic
// takes the focus to its edit, and the focus is drawn from the start.

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOption>
#include <QTabBar>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/ui/form_fixture.h"
#include "ui/controls.h"
#include "ui/monitor_view.h"

namespace vardolin::testing {
namespace {

std::string Text(QAccessibleInterface* node, QAccessible::Text which) {
  return node->text(which).toStdString();
}

// Every interface below `node` that is shown, with the path of roles and
// names that leads to it (for the failure messages).
void Walk(QAccessibleInterface* node, const std::string& path,
          const std::function<void(QAccessibleInterface*, const std::string&)>& visit) {
  if (node == nullptr || node->state().invisible) return;
  const std::string here = path + "/" +
                           QAccessible::staticMetaObject
                               .enumerator(QAccessible::staticMetaObject.indexOfEnumerator("Role"))
                               .valueToKey(node->role()) +
                           "(" + Text(node, QAccessible::Name) + ")";
  visit(node, here);
  for (int i = 0; i < node->childCount(); ++i) Walk(node->child(i), here, visit);
}

class ui_Accessibility : public FormTest {
 protected:
  // A window in use: entries loaded, the log with lines, the status bar
  // and the gauges with values.
  void FillWindow() {
    form->SetEntryText(1, "+420601234567");
    form->AppendTreeNode("1:MASTER1[+420601234567]");
    form->AppendTreeNode("2:MASTER2[+420602000000]");
    form->AppendMonitorLine("+CSQ: 21,99");
    form->AppendNote("the unit echoes commands again");
    form->SetSynchroValue(20);
    form->SetSignalValue(21);
    form->SetOperatorPanel("Operator: Kestrune Net");
    form->SetCentrePanel("SMS centrum: +420603052000");
  }

  QAccessibleInterface* Of(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
  }
};

// The roles that are parts of Qt's own controls (a scroll bar's arrows, a
// tab bar's scroll buttons) and that Qt names itself where it can.
bool IsPartOfAControl(QAccessible::Role role) {
  return role == QAccessible::ScrollBar || role == QAccessible::PushButton ||
         role == QAccessible::Indicator || role == QAccessible::Separator;
}

TEST_F(ui_Accessibility, EveryControlShownHasANameARoleAndItsValue) {
  FillWindow();
  for (QWidget* page : {static_cast<QWidget*>(form->PHONE), static_cast<QWidget*>(form->SMS),
                        static_cast<QWidget*>(form->TabSheet1)}) {
    form->PageControl1->setCurrentWidget(page);
    for (QWidget* inner : {form->TabSheet2, form->TabSheet3}) {
      form->PageControl2->setCurrentWidget(inner);
      ShowActive();
      std::vector<std::string> unnamed, without_role, without_value;
      std::set<QObject*> seen;
      Walk(Of(form.get()), "", [&](QAccessibleInterface* node, const std::string& path) {
        if (node->object() != nullptr) seen.insert(node->object());
        if (node->role() == QAccessible::NoRole) without_role.push_back(path);
        // A control the technician can reach with the mouse or the keyboard
        // is named; the parts Qt draws inside its own controls are named by
        // Qt where it can (a scroll bar's arrows have no names anywhere).
        const bool control = qobject_cast<QWidget*>(node->object()) != nullptr;
        if (control && node->text(QAccessible::Name).trimmed().isEmpty() &&
            !IsPartOfAControl(node->role()) &&
            qobject_cast<QWidget*>(node->object())->parentWidget() != nullptr &&
            qobject_cast<QAbstractScrollArea*>(
                qobject_cast<QWidget*>(node->object())->parentWidget()) == nullptr) {
          unnamed.push_back(path);
        }
        // What holds a value says it.
        if (node->valueInterface() != nullptr &&
            !node->valueInterface()->currentValue().isValid()) {
          without_value.push_back(path);
        }
      });
      EXPECT_TRUE(unnamed.empty()) << ::testing::PrintToString(unnamed);
      EXPECT_TRUE(without_role.empty()) << ::testing::PrintToString(without_role);
      EXPECT_TRUE(without_value.empty()) << ::testing::PrintToString(without_value);
      // Every control of the window that is shown was reached.
      for (QWidget* widget : form->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->objectName().isEmpty() ||
            widget->objectName().startsWith(QLatin1String("qt_"))) {
          continue;
        }
        EXPECT_TRUE(seen.count(widget) > 0) << widget->objectName().toStdString();
      }
    }
  }
}

TEST_F(ui_Accessibility, TheWindowIsAFrameNamedAfterTheProgram) {
  ShowActive();
  QAccessibleInterface* window = Of(form.get());
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(Text(window, QAccessible::Name), "Vardolin");
}

TEST_F(ui_Accessibility, EditsAreNamedByTheirLabelsAndShowTheirValues) {
  FillWindow();
  ShowActive();
  struct Case {
    const char* edit;
    std::string name;
  };
  for (const Case& c :
       {Case{"MASTER1", "MASTER1"}, Case{"TEST8", "TEST8"}, Case{"Credit", "CRED.CODE"},
        Case{"SMSPhone2", "SMS Lift1 Phone"}, Case{"SMStext3", "SMS Lift2 Text"},
        Case{"SMSText1", "credit/start Text"}}) {
    QAccessibleInterface* edit = Of(Get(c.edit));
    EXPECT_EQ(edit->role(), QAccessible::EditableText) << c.edit;
    EXPECT_EQ(Text(edit, QAccessible::Name), c.name) << c.edit;
  }
  EXPECT_EQ(Text(Of(Get("MASTER1")), QAccessible::Value), "+420601234567");
  EXPECT_EQ(Text(Of(Get("MASTER1")), QAccessible::Description),
            "Phone number in international format.");
  // A caption from the settings file names its edit as it reads.
  form->SetCaption("Label1", "Nouzov\xC3\xA9 &1:");
  EXPECT_EQ(Text(Of(Get("MASTER1")), QAccessible::Name), "Nouzov\xC3\xA9 1");
  form->SetCaption("Label9", "SMS v\xC3\xBDtah1:");
  EXPECT_EQ(Text(Of(Get("SMSPhone2")), QAccessible::Name), "SMS v\xC3\xBDtah1 Phone");
}

TEST_F(ui_Accessibility, GaugesGiveTheirValuesAndTheStatusBarItsTexts) {
  FillWindow();
  ShowActive();
  struct Case {
    const char* gauge;
    int value;
    int maximum;
  };
  for (const Case& c : {Case{"Gauge1", 20, 27}, Case{"Smeter", 21, 31}}) {
    QAccessibleInterface* gauge = Of(Get(c.gauge));
    EXPECT_EQ(gauge->role(), QAccessible::ProgressBar) << c.gauge;
    ASSERT_NE(gauge->valueInterface(), nullptr) << c.gauge;
    EXPECT_EQ(gauge->valueInterface()->currentValue().toInt(), c.value) << c.gauge;
    EXPECT_EQ(gauge->valueInterface()->maximumValue().toInt(), c.maximum) << c.gauge;
    EXPECT_EQ(Text(gauge, QAccessible::Value),
              std::to_string(c.value) + " of " + std::to_string(c.maximum));
  }
  EXPECT_EQ(Text(Of(Get("Smeter")), QAccessible::Name), "Signal quality");
  EXPECT_EQ(Text(Of(Get("Gauge1")), QAccessible::Name), "Synchro bar");
  // A value below 0 is kept as 0, and said so.
  form->SetSynchroValue(-3);
  EXPECT_EQ(Of(Get("Gauge1"))->valueInterface()->currentValue().toInt(), 0);

  QAccessibleInterface* bar = Of(Get("StatusBar1"));
  EXPECT_EQ(bar->role(), QAccessible::StatusBar);
  EXPECT_EQ(Text(bar, QAccessible::Name),
            "Operator: Kestrune Net; SMS centrum: +420603052000; Ver: 5.1");
  form->StatusBar1->SetSimpleText("Save PBook: step 5 of 19, writing MASTER4");
  EXPECT_EQ(Text(bar, QAccessible::Name), "Save PBook: step 5 of 19, writing MASTER4");
}

TEST_F(ui_Accessibility, TheTreeGivesItsEntriesAndTheLogItsRows) {
  FillWindow();
  ShowActive();
  QAccessibleInterface* tree = Of(Get("TreeView1"));
  EXPECT_EQ(Text(tree, QAccessible::Name), "PhoneBook in Kestrune SIM");
  std::vector<std::string> entries;
  Walk(tree, "", [&](QAccessibleInterface* node, const std::string&) {
    if (node->role() == QAccessible::TreeItem) entries.push_back(Text(node, QAccessible::Name));
  });
  EXPECT_EQ(entries,
            (std::vector<std::string>{"1:MASTER1[+420601234567]", "2:MASTER2[+420602000000]"}));

  form->PageControl1->setCurrentWidget(form->TabSheet1);
  form->Monitor->Flush();
  auto* monitor = Get<MonitorView>("Monitor");
  const auto rows = [&] {
    QAccessibleInterface* log = Of(monitor);
    std::vector<std::string> texts;
    for (int i = 0; i < log->childCount(); ++i) {
      EXPECT_EQ(log->child(i)->role(), QAccessible::ListItem);
      EXPECT_EQ(log->indexOfChild(log->child(i)), i);
      texts.push_back(Text(log->child(i), QAccessible::Name));
    }
    return texts;
  };
  QAccessibleInterface* log = Of(monitor);
  EXPECT_EQ(log->role(), QAccessible::List);
  EXPECT_EQ(Text(log, QAccessible::Name), "MONITOR");
  EXPECT_EQ(rows(), (std::vector<std::string>{"received: +CSQ: 21,99",
                                              "note: the unit echoes commands again"}));
  // With times shown each row says its time; a sent command says so.
  monitor->SetClock([] { return std::int64_t{45296789}; });  // 12:34:56.789 after midnight
  monitor->SetShowSent(true);
  form->AppendSentCommand("AT+CSQ");
  monitor->Flush();
  const std::vector<std::string> with_sent = rows();
  ASSERT_EQ(with_sent.size(), 3u);
  EXPECT_EQ(with_sent[2], "sent: AT+CSQ");
  monitor->SetShowTimes(true);
  const std::vector<std::string> timed = rows();
  ASSERT_EQ(timed.size(), 3u);
  EXPECT_NE(timed[2].find("sent: AT+CSQ"), std::string::npos);
  EXPECT_NE(timed[2].find(':'), 0u);
  EXPECT_LT(timed[2].find(':'), timed[2].find("sent"));  // the time comes first
  EXPECT_EQ(Text(log, QAccessible::Value), "log rows: 3");
}

// A long log is read where it is shown: the rows on the screen, not a
// million children.
TEST_F(ui_Accessibility, ALongLogGivesTheRowsOnTheScreen) {
  form->PageControl1->setCurrentWidget(form->TabSheet1);
  ShowActive();
  for (int i = 0; i < 5000; ++i) form->AppendMonitorLine("+CSQ: " + std::to_string(i) + ",99");
  form->Monitor->Flush();
  QAccessibleInterface* log = Of(form->Monitor);
  ASSERT_GT(log->childCount(), 0);
  EXPECT_LE(log->childCount(), form->Monitor->VisibleRows());
  // Following the end: the last row shown is the last line.
  EXPECT_EQ(Text(log->child(log->childCount() - 1), QAccessible::Name), "received: +CSQ: 4999,99");
  EXPECT_EQ(log->child(log->childCount()), nullptr);
}

TEST_F(ui_Accessibility, ALabelsMnemonicTakesTheFocusToItsEdit) {
  form->SetCaption("Label1", "MASTER&1");
  form->SetCaption("Label9", "SMS &Lift1:");
  ShowActive();
  QTest::keyClick(form.get(), Qt::Key_1, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), Get("MASTER1"));
  // The label shows its caption without the mark.
  EXPECT_EQ(Text(Of(Get("Label1")), QAccessible::Name), "MASTER1");
  form->PageControl1->setCurrentWidget(form->SMS);
  QTest::keyClick(form.get(), Qt::Key_L, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), Get("SMSPhone2"));
}

TEST_F(ui_Accessibility, TheFocusIsShownFromTheStart) {
  ShowActive();
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus->window(), form.get());
  // The style draws the focus frame only for a window that has seen the
  // keyboard move the focus: set from the start.
  QStyleOption option;
  option.initFrom(focus);
  EXPECT_TRUE(option.state & QStyle::State_HasFocus);
  EXPECT_TRUE(option.state & QStyle::State_KeyboardFocusChange);
}

// A technician who clicks uses the mouse: from then on the focus is drawn
// once the keyboard moves it, as in any window.
TEST_F(ui_Accessibility, AClickHidesTheFocusFrameUntilTheKeyboardMovesTheFocus) {
  ShowActive();
  QTest::mouseClick(Get("Moni"), Qt::LeftButton);
  QStyleOption option;
  option.initFrom(Get("Moni"));
  EXPECT_FALSE(option.state & QStyle::State_KeyboardFocusChange);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  option.initFrom(QApplication::focusWidget());
  EXPECT_TRUE(option.state & QStyle::State_KeyboardFocusChange);
}

// Captions and hints from the settings file are text: markup in them is
// shown as it is written.
TEST_F(ui_Accessibility, CaptionsAndHintsAreShownAsText) {
  form->SetCaption("Label1", "<b>BOLD</b>");
  EXPECT_EQ(Get<QLabel>("Label1")->textFormat(), Qt::PlainText);
  form->SetHint("MASTER1", "<b>hint</b> & more");
  EXPECT_FALSE(Qt::mightBeRichText(Get("MASTER1")->toolTip()) &&
               Get("MASTER1")->toolTip().contains(QLatin1String("<b>")));
  EXPECT_EQ(form->Hint("MASTER1"), "<b>hint</b> & more");
  EXPECT_EQ(Get("MASTER1")->toolTip(), "<qt>&lt;b&gt;hint&lt;/b&gt; &amp; more</qt>");
  // A hint without markup stays as it is.
  form->SetHint("MASTER2", "Phone number & more");
  EXPECT_EQ(Get("MASTER2")->toolTip(), "Phone number & more");
}

// A status-bar panel too narrow for its text takes the room its neighbour
// leaves; where there is none left, the text ends in "…" and shows whole
// as the panel's tool tip.
TEST_F(ui_Accessibility, AStatusPanelShowsItsTextWholeOrKeepsIt) {
  ShowActive();
  form->SetOperatorPanel("Operator: Kestrune Net");
  const QString centre = QStringLiteral("SMS centrum: +420603052000");
  form->SetCentrePanel(centre.toStdString());
  EXPECT_FALSE(form->StatusBar1->CutText(0).has_value());
  EXPECT_FALSE(form->StatusBar1->CutText(1).has_value());
  EXPECT_FALSE(form->StatusBar1->CutText(2).has_value());  // "Ver: 5.1"
  // Where the font makes the centre's text wider than the panel's designed
  // 190 px, the panel has grown into its neighbour's room to hold it.
  if (form->StatusBar1->fontMetrics().horizontalAdvance(centre) + 7 > 190) {
    EXPECT_GT(form->StatusBar1->PanelRect(1).width(), 190 - 2);
  }
  form->SetOperatorPanel("Operator: A Network With A Name Long Enough To Fill Its Panel");
  const QString long_text =
      QStringLiteral("SMS centrum: +420603052000 (and a very long name of the centre)");
  form->StatusBar1->SetPanelText(1, long_text);
  ASSERT_TRUE(form->StatusBar1->CutText(1).has_value());
  EXPECT_EQ(*form->StatusBar1->CutText(1), long_text);
}

}  // namespace
}  // namespace vardolin::testing
