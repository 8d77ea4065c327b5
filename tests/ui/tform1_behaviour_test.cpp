// The window at work: the change handlers on the real edits, the surfaces
// that the device link and the SIM sequences use, and the binding of every
// event to its handler.

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QTreeWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/error.h"
#include "tests/support/deadline.h"
#include "tests/ui/form_fixture.h"

namespace vardolin::testing {
namespace {

using ui_ChangeHandler = FormTest;

// Every one of the 29 value edits cleans its own text with its own filter,
// whoever sets the text; the other edits stay as they are.
TEST_F(ui_ChangeHandler, EveryValueEditFiltersItsOwnText) {
  // Each pass starts with all edits empty and ends by clearing its own, so a text found in another
  // edit can only come from the edit under test.
  for (const ValueField& field : kValueFields) {
    SCOPED_TRACE(std::string(field.name));
    const bool number = field.filter == FilterKind::kPhoneNumber;
    auto* edit = Get<QLineEdit>(std::string(field.name).c_str());
    ASSERT_NE(edit, nullptr);
    // Both probes carry one character that their filter does not take, and the text is cut there:
    // the blank turns "+49 170" into "+49", the quote turns abc"def into abc. A text edit also
    // gets a leading blank, a number edit does not.
    edit->setText(number ? "+49 170" : "abc\"def");
    EXPECT_EQ(edit->text(), number ? "+49" : " abc");
    // The cleaned text replaces the typed one, which moves the caret, and it has to end up behind
    // the last character.
    EXPECT_EQ(edit->cursorPosition(), edit->text().size());
    for (const ValueField& other : kValueFields) {
      if (other.name == field.name) continue;
      EXPECT_TRUE(Get<QLineEdit>(std::string(other.name).c_str())->text().isEmpty())
          << other.name << " changed too";
    }
    // Without this the next field's inner loop would find this edit filled. It also relies on the
    // filter leaving an empty text empty, with no lone blank put in.
    edit->clear();
  }
}

TEST_F(ui_ChangeHandler, NumberAndTextEditsAreTheDesignedOnes) {
  // The names are written out here instead of being read from kValueFields, so a field given the
  // wrong filter in that table is noticed. There are 23 number edits and 6 text edits, 29
  // together.
  const std::vector<std::string> numbers = {
      "MASTER1",   "MASTER2",   "MASTER3",   "MASTER4",   "MASTER5",  "MASTER6",
      "MASTER7",   "MASTER8",   "TEST1",     "TEST2",     "TEST3",    "TEST4",
      "TEST5",     "TEST6",     "TEST7",     "TEST8",     "Credit",   "SMSPhone1",
      "SMSPhone2", "SMSPhone3", "SMSPhone4", "SMSPhone5", "SMSPhone6"};
  // The lookup goes by object name, so the mixed spelling counts: SMSText1, 2 and 6 have a capital
  // T, SMStext3, 4 and 5 a small one.
  const std::vector<std::string> texts = {"SMSText1", "SMSText2", "SMStext3",
                                          "SMStext4", "SMStext5", "SMSText6"};
  for (const std::string& name : numbers) {
    // The letter ends a number, so "12a34" leaves "12". In a text edit the same letter is kept and
    // the semicolon ends the text, so "12a;34" leaves " 12a".
    Get<QLineEdit>(name.c_str())->setText("12a34");
    EXPECT_EQ(Get<QLineEdit>(name.c_str())->text(), "12") << name;
  }
  for (const std::string& name : texts) {
    Get<QLineEdit>(name.c_str())->setText("12a;34");
    EXPECT_EQ(Get<QLineEdit>(name.c_str())->text(), " 12a") << name;
  }
}

// One editing session on one edit: the text it starts from, where the caret or selection is, the
// keys pressed and the text that must remain.
struct TypingCase {
  const char* what;
  const char* edit;
  const char* before;
  int caret;          // where the technician puts the caret first; -1: end
  int select_length;  // characters selected from the caret (0: none)
  const char* keys;   // typed one by one; '\b' is Backspace
  const char* after;
};

// The cases follow from the filter running after each key. Backspace behind the blank of " ab"
// leaves "ab", which gets its blank back. A lone "a" may stay in a number field, but with "1"
// behind it the text has two characters, the filter stops at the first, and nothing is left.
const TypingCase kTyping[] = {
    {"one letter in an empty text gets its blank", "SMSText1", "", -1, 0, "x", " x"},
    {"a word in a text", "SMStext3", "", -1, 0, "Lift OK", " Lift OK"},
    {"typing in the middle of a text", "SMStext4", " hello", 3, 0, "X", " heXllo"},
    {"typing over a selection", "SMStext5", " hello world", 1, 5, "X", " X world"},
    {"removing the leading blank puts it back", "SMSText6", " ab", 1, 0, "\b", " ab"},
    {"removing the only blank empties the text", "SMSText2", " ", 1, 0, "\b", ""},
    {"a blank typed after a number vanishes", "MASTER1", "", -1, 0, "+49 170", "+49170"},
    {"typing in the middle of a number", "MASTER5", "+4917", 2, 0, "5", "+45917"},
    {"a single letter stays in a number field", "TEST3", "", -1, 0, "a", "a"},
    {"a digit after that letter empties the field", "Credit", "", -1, 0, "a1", ""},
    {"the fourteenth digit is cut", "SMSPhone2", "1234567890123", -1, 0, "4", "1234567890123"},
};

TEST_F(ui_ChangeHandler, TypingLeavesTheCleanedTextWithTheCaretAtTheEnd) {
  // Setting the focus and sending keys need a shown, active window.
  ShowActive();
  for (const TypingCase& c : kTyping) {
    SCOPED_TRACE(c.what);
    auto* edit = Get<QLineEdit>(c.edit);
    QWidget* page = edit->parentWidget();
    auto* outer = Get<QTabWidget>("PageControl1");
    auto* inner = Get<QTabWidget>("PageControl2");
    // Only one of the two tab controls holds the edit's page. The SMS edits are on a page of
    // PageControl1. The number edits of MASTER and TEST are on pages of PageControl2, which itself
    // lies on PHONE, so there both levels must be brought to the front before the edit can take
    // the focus.
    if (outer->indexOf(page) >= 0) outer->setCurrentWidget(page);
    if (inner->indexOf(page) >= 0) {
      outer->setCurrentWidget(Get("PHONE"));
      inner->setCurrentWidget(page);
    }
    edit->setText(c.before);
    // The starting text must already be in its cleaned form, such as " hello" with its blank.
    // Otherwise the filter would change it here and the caret positions in the table would no
    // longer fit.
    ASSERT_EQ(edit->text(), c.before);
    edit->setFocus();
    // With -1 the caret stays where setText() left it, behind the last character.
    if (c.caret >= 0) edit->setCursorPosition(c.caret);
    // Selecting five characters from position 1 of " hello world" marks "hello", so the next key
    // replaces that word and gives " X world".
    if (c.select_length > 0) edit->setSelection(c.caret, c.select_length);
    // The keys go in singly so that the change handler cleans the text between them. That is why
    // "+49 170" typed here ends as "+49170": the blank is removed at once and the digits after it
    // join the number.
    for (const char* k = c.keys; *k != '\0'; ++k) {
      if (*k == '\b') {
        QTest::keyClick(edit, Qt::Key_Backspace);
      } else {
        QTest::keyClicks(edit, QString(QChar::fromLatin1(*k)));
      }
    }
    EXPECT_EQ(edit->text(), c.after);
    // Even a key typed in the middle leaves the caret at the end: after X in " he|llo" it stands
    // behind the final o of " heXllo".
    EXPECT_EQ(edit->cursorPosition(), edit->text().size());
    EXPECT_FALSE(edit->hasSelectedText());
    edit->clear();
  }
}

TEST_F(ui_ChangeHandler, PastedNumberWithInnerBlanksKeepsItsBeginning) {
  auto* edit = Get<QLineEdit>("SMSPhone4");
  // The handler sees the whole string at once, so the blank ends the number and "170" is lost,
  // unlike typing the same characters one by one.
  edit->insert("+49 170");  // as a paste does it: one change of the text
  EXPECT_EQ(edit->text(), "+49");
  EXPECT_EQ(edit->cursorPosition(), 3);
}

TEST_F(ui_ChangeHandler, CharactersOutsideTheTextSetEndTheText) {
  auto* edit = Get<QLineEdit>("SMSText1");
  // The accented letter ends the text, but the blank in front of it belongs to the accepted part
  // and stays, so the result has a blank at both ends.
  edit->insert(QString::fromUtf8("Kabina \xC3\xA9tage"));  // an accented letter (Latin-1)
  EXPECT_EQ(edit->text(), " Kabina ");
  edit->clear();
  edit->insert(QString::fromUtf8("V\xC5\x99"));  // a letter outside Latin-1
  EXPECT_EQ(edit->text(), " V");
  // A single character in a number field stays, whatever it is.
  auto* number = Get<QLineEdit>("MASTER2");
  // The letter takes two bytes in UTF-8 but is one character in the edit, so it counts as a single
  // character.
  number->insert(QString::fromUtf8("\xC5\x99"));
  EXPECT_EQ(number->text(), QString::fromUtf8("\xC5\x99"));
}

TEST_F(ui_ChangeHandler, TextSetByTheSystemIsFilteredToo) {
  // The setters write into the same edits and so pass the same filters. What is read back can
  // differ from what was set: here the text gains its leading blank.
  form->SetText(1, "credit?");
  EXPECT_EQ(form->Text(1), " credit?");
  // A blank in front of a number is skipped, while the one behind the digit ends it, so " 7 "
  // becomes "7".
  form->SetRecipient(1, " 7 ");
  EXPECT_EQ(form->Recipient(1), "7");
  // Step 17 is the Credit edit. Star and hash pass the number filter, and the first letter ends
  // the code.
  form->SetEntryText(17, "*104#abc");
  EXPECT_EQ(form->EntryText(17), "*104#");
}

// ---- Surfaces ---------------------------------------------------------------

using ui_Surface = FormTest;

TEST_F(ui_Surface, EntryStepsAreTheMasterTestAndCreditEditsInOrder) {
  // Steps count from 1, so step n belongs to edits[n - 1]: step 9 is TEST1 and step 17 is Credit.
  const char* const edits[17] = {"MASTER1", "MASTER2", "MASTER3", "MASTER4", "MASTER5", "MASTER6",
                                 "MASTER7", "MASTER8", "TEST1",   "TEST2",   "TEST3",   "TEST4",
                                 "TEST5",   "TEST6",   "TEST7",   "TEST8",   "Credit"};
  for (int step = 1; step <= 17; ++step) {
    // Each step gets a number of its own, from "+4200101" to "+4200117", so two steps that share
    // an edit or are swapped show up.
    const std::string number = "+4200" + std::to_string(100 + step);
    form->SetEntryText(step, number);
    EXPECT_EQ(Get<QLineEdit>(edits[step - 1])->text().toStdString(), number) << step;
    EXPECT_EQ(form->EntryText(step), number);
  }
  // The steps on either side of the range 1 to 17 are refused with an Error by both the writing
  // and the reading call.
  EXPECT_THROW(form->SetEntryText(0, "1"), Error);
  EXPECT_THROW((void)form->EntryText(18), Error);
}

TEST_F(ui_Surface, SlotsAreTheRecipientAndTextEditsOfEachRow) {
  const char* const phones[6] = {"SMSPhone1", "SMSPhone2", "SMSPhone3",
                                 "SMSPhone4", "SMSPhone5", "SMSPhone6"};
  const char* const texts[6] = {"SMSText1", "SMSText2", "SMStext3",
                                "SMStext4", "SMStext5", "SMSText6"};
  // All slots are written before any is read back, so a slot that wrote into another row's edit
  // would be found in the second loop.
  for (int slot = 1; slot <= 6; ++slot) {
    form->SetRecipient(slot, "+42060000000" + std::to_string(slot));
    form->SetText(slot, "Slot " + std::to_string(slot));
  }
  for (int slot = 1; slot <= 6; ++slot) {
    EXPECT_EQ(Get<QLineEdit>(phones[slot - 1])->text().toStdString(),
              "+42060000000" + std::to_string(slot));
    // The text was set without a leading blank; the edit's filter adds it, and Text() returns it
    // with the blank.
    EXPECT_EQ(Get<QLineEdit>(texts[slot - 1])->text().toStdString(),
              " Slot " + std::to_string(slot));
    EXPECT_EQ(form->Recipient(slot), "+42060000000" + std::to_string(slot));
    EXPECT_EQ(form->Text(slot), " Slot " + std::to_string(slot));
  }
  EXPECT_THROW(form->SetText(7, "x"), Error);
  EXPECT_THROW((void)form->Recipient(0), Error);
}

TEST_F(ui_Surface, SmsMemoKeepsItsCrLfTextAndShowsLines) {
  // The closing line end is part of the text and must survive the round trip as well.
  const std::string text = "1,\"REC UNREAD\",\"+420603\"\r\n\" credit\"\r\n";
  form->SetMemoText(text);
  EXPECT_EQ(form->MemoText(), text);
  // The edit gives its lines back with a bare line feed. MemoText() still has to return the CR LF
  // pairs, so the plain text of the edit alone cannot serve as its result.
  EXPECT_EQ(Get<QPlainTextEdit>("SMSs")->toPlainText(),
            "1,\"REC UNREAD\",\"+420603\"\n\" credit\"\n");
  form->SetMemoText("");
  EXPECT_EQ(form->MemoText(), "");
  EXPECT_TRUE(Get<QPlainTextEdit>("SMSs")->toPlainText().isEmpty());
}

TEST_F(ui_Surface, TreeNodesAndTheirSelection) {
  auto* tree = Get<QTreeWidget>("TreeView1");
  form->AppendTreeNode("1:MASTER1[+420603111222]");
  form->AppendTreeNode("2:TEST1[+420603333444]");
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(1)->text(0), "2:TEST1[+420603333444]");
  // Nodes in the tree are not enough: until one becomes the current item there is no selection,
  // which is reported as nullopt and not as an empty string.
  EXPECT_EQ(form->SelectedNodeText(), std::nullopt);
  tree->setCurrentItem(tree->topLevelItem(1));
  EXPECT_EQ(form->SelectedNodeText(), "2:TEST1[+420603333444]");
  form->ClearTreeSelection();
  EXPECT_EQ(form->SelectedNodeText(), std::nullopt);
  // A node is selected again so that ClearTree() is tried with a live selection. Afterwards the
  // form must not report the text of a node that is gone.
  tree->setCurrentItem(tree->topLevelItem(0));
  form->ClearTree();
  EXPECT_EQ(tree->topLevelItemCount(), 0);
  EXPECT_EQ(form->SelectedNodeText(), std::nullopt);
}

TEST_F(ui_Surface, MonitorAppendsEveryLineAsItCame) {
  // Empty lines count as lines. The five calls give five rows, and the text joined with line feeds
  // therefore starts with one and has two in a row after ATE.
  form->AppendMonitorLine("");
  form->AppendMonitorLine("ATE");
  form->AppendMonitorLine("");
  form->AppendMonitorLine("+COPS: 0,0,\"T-Mobile CZ\"");
  // These two bytes are not valid UTF-8. They have to come out as the Latin-1 characters of the
  // same value, one for each byte.
  form->AppendMonitorLine("\xB0\xFF");
  EXPECT_EQ(Get<MonitorView>("Monitor")->ReceivedText(),
            QString::fromLatin1("\nATE\n\n+COPS: 0,0,\"T-Mobile CZ\"\n\xB0\xFF"));
  EXPECT_EQ(Get<MonitorView>("Monitor")->ReceivedCount(), 5u);
  EXPECT_EQ(Get<MonitorView>("Monitor")->RowCount(), 5u);
}

// The log is never emptied, so adding a line must not touch what is already
// there: every earlier line keeps its bytes, in the very place they were.
TEST_F(ui_Surface, MonitorAddsEachLineAtTheEndWithoutRewritingTheLog) {
  const MonitorLog& log = Get<MonitorView>("Monitor")->log();
  form->AppendMonitorLine("");
  form->AppendMonitorLine("ATE");
  // The views point into the log's own storage and are compared by address below. They stay usable
  // only as long as the log never moves the bytes of a line it has taken.
  std::vector<std::string_view> before = {log.At(0).bytes, log.At(1).bytes};
  for (int i = 0; i < 1000; ++i) {
    // Every seventh line, starting with the first, is empty, so empty lines are stored among the
    // others, too.
    const std::string line = i % 7 == 0 ? "" : "+CSQ: 23," + std::to_string(i);
    form->AppendMonitorLine(line);
    ASSERT_EQ(log.size(), before.size() + 1) << i;
    ASSERT_EQ(log.At(before.size()).bytes, line) << i;
    before.push_back(log.At(before.size()).bytes);
    // Sampled: every line that came before is where it was, unchanged.
    for (std::size_t k = 0; k < before.size(); k += 1 + before.size() / 16) {
      // The step grows with the log to keep the loop short: with 1002 lines it is 1 + 62 = 63,
      // which makes 16 lines checked. Comparing the data pointers and not just the contents is
      // what shows that nothing was copied elsewhere.
      ASSERT_EQ(log.At(k).bytes.data(), before[k].data()) << "line " << i << " moved line " << k;
      ASSERT_EQ(log.At(k).bytes.size(), before[k].size()) << "line " << i;
    }
  }
  EXPECT_EQ(log.ReceivedCount(), 1002u);
  EXPECT_EQ(log.At(0).bytes, "");
  EXPECT_EQ(log.At(1).bytes, "ATE");
}

// A slow append would show only after hours of a running link: a hundred
// thousand lines, shown on the MONITOR page, must go in within seconds.
TEST_F(ui_Surface, GaugesKeepTheirValuesWithinZeroAndTheirMaximum) {
  // One value handed to both gauges and what each must hold afterwards. The results differ because
  // the maximum is 27 for Gauge1 and 31 for Smeter.
  struct Case {
    int set;
    int synchro;
    int signal;
  };
  // The values lie on and just beyond each limit: -1 becomes 0 in both, 28 becomes 27 in Gauge1
  // but stays 28 in Smeter, and 32 becomes 31 there.
  for (const Case& c : {Case{-1, 0, 0}, Case{0, 0, 0}, Case{14, 14, 14}, Case{27, 27, 27},
                        Case{28, 27, 28}, Case{31, 27, 31}, Case{32, 27, 31}, Case{99, 27, 31}}) {
    form->SetSynchroValue(c.set);
    form->SetSignalValue(c.set);
    EXPECT_EQ(form->SynchroValue(), c.synchro) << c.set;
    EXPECT_EQ(Get<Gauge>("Gauge1")->Value(), c.synchro) << c.set;
    EXPECT_EQ(Get<Gauge>("Smeter")->Value(), c.signal) << c.set;
  }
  // Lowered again at 0, the synchro bar stays at 0.
  form->SetSynchroValue(0);
  // The caller may count down without a check of its own, since the -1 that results here is held
  // at 0.
  form->SetSynchroValue(form->SynchroValue() - 1);
  EXPECT_EQ(form->SynchroValue(), 0);
}

TEST_F(ui_Surface, GaugesFillInProportionFromTheirStart) {
  auto* synchro = Get<Gauge>("Gauge1");  // 5 x 265, no border, from the bottom up
  form->SetSynchroValue(9);
  // 9 of 27 is a third of 265 pixels, 88.3, rounded down to 88. The bar grows upwards, so its top
  // edge is at 265 - 88 = 177.
  EXPECT_EQ(synchro->BarRect(), QRect(0, 265 - 88, 5, 88));
  form->SetSynchroValue(27);
  EXPECT_EQ(synchro->BarRect(), QRect(0, 0, 5, 265));
  form->SetSynchroValue(0);
  EXPECT_TRUE(synchro->BarRect().isEmpty());
  auto* meter = Get<Gauge>("Smeter");  // 238 x 9 inside a one-pixel border, from the left
  form->SetSignalValue(99);
  // The border takes one pixel on each side, which leaves 236 by 7 for a full bar. At 15 of 31 the
  // width is 236 * 15 / 31 = 114 in whole numbers.
  EXPECT_EQ(meter->BarRect(), QRect(1, 1, 236, 7));
  form->SetSignalValue(15);
  EXPECT_EQ(meter->BarRect(), QRect(1, 1, 236 * 15 / 31, 7));
}

TEST_F(ui_Surface, SignalColourIsTheMeterBarColour) {
  form->SetSignalColour(kAqua);
  EXPECT_EQ(Get<Gauge>("Smeter")->BarColour(), QColor(0, 255, 255));
  form->SetSignalColour(kRed);
  EXPECT_EQ(Get<Gauge>("Smeter")->BarColour(), QColor(255, 0, 0));
  // The colour call reaches the signal meter alone; Gauge1 keeps its green.
  EXPECT_EQ(Get<Gauge>("Gauge1")->BarColour(), QColor(0, 255, 0));
}

TEST_F(ui_Surface, SixDeviceButtonsAreGreyedAndEnabledTogether) {
  const char* const device[] = {"LoadPHONE",     "SavePhone",     "ButtonDeletePhone",
                                "ButtonLoadSMS", "ButtonSaveSMS", "ButtonDeleteSMS"};
  form->SetDeviceButtonsEnabled(false);
  for (const char* name : device) EXPECT_FALSE(Get(name)->isEnabled()) << name;
  // The data file's buttons are never greyed.
  EXPECT_TRUE(Get("SaveToPC")->isEnabled());
  EXPECT_TRUE(Get("LoadToPC")->isEnabled());
  form->SetDeviceButtonsEnabled(true);
  for (const char* name : device) EXPECT_TRUE(Get(name)->isEnabled()) << name;
}

TEST_F(ui_Surface, PanelsLampAndMoni) {
  form->SetOperatorPanel("Operator: \"T-Mobile CZ\"");
  form->SetCentrePanel("SMS centrum: +420603052000");
  auto* bar = Get<StatusBar>("StatusBar1");
  EXPECT_EQ(bar->PanelText(0), "Operator: \"T-Mobile CZ\"");
  EXPECT_EQ(bar->PanelText(1), "SMS centrum: +420603052000");
  // Setting the first two panels leaves the version in the third untouched.
  EXPECT_EQ(bar->PanelText(2), "Ver: 5.1");
  form->SetLedVisible(true);
  // The window is not shown in this test, so isVisible() would be false either way. isHidden()
  // tells whether the lamp itself was hidden.
  EXPECT_FALSE(Get("LED")->isHidden());
  form->SetLedVisible(false);
  EXPECT_TRUE(Get("LED")->isHidden());
  EXPECT_TRUE(form->MoniChecked());
  Get<QCheckBox>("Moni")->setChecked(false);
  EXPECT_FALSE(form->MoniChecked());
}

// The painted window: bars and lamp in their colours. With VARDOLIN_SCREENSHOT
// set, the picture is also saved there for a look by eye.
TEST_F(ui_Surface, GaugesAndLampArePaintedInTheirColours) {
  form->SetSynchroValue(27);
  form->SetSignalValue(31);
  form->SetSignalColour(kAqua);
  form->SetLedVisible(true);
  form->SetOperatorPanel("Operator: \"T-Mobile CZ\"");
  form->AppendTreeNode("1:MASTER1[+420603111222]");
  form->SetEntryText(1, "+420603111222");
  ShowActive();
  const QImage image = form->grab().toImage();
  // The pixel positions below are window coordinates, so the picture must have exactly the
  // window's size. A scaled display would give a larger one.
  ASSERT_EQ(image.size(), QSize(511, 371));
  const auto pixel = [&image](int x, int y) { return QColor(image.pixel(x, y)); };
  // Gauge1 covers x 496 to 500 and y 40 to 304, and at its maximum the bar fills all of it.
  EXPECT_EQ(pixel(498, 100), QColor(0, 255, 0));    // inside Gauge1
  EXPECT_EQ(pixel(350, 332), QColor(0, 255, 255));  // inside Smeter
  EXPECT_EQ(pixel(248, 328), QColor(0, 0, 0));      // Smeter's border
  EXPECT_EQ(pixel(498, 308), QColor(255, 0, 0));    // LED over the bottom of Gauge1
  if (const char* path = std::getenv("VARDOLIN_SCREENSHOT"))
    image.save(QString::fromLocal8Bit(path));

  // With both values at 0 the same two pixels must show the backgrounds: the window colour in
  // Gauge1 and a grey of its own in Smeter.
  form->SetSynchroValue(0);
  form->SetSignalValue(0);
  form->SetLedVisible(false);
  const QImage empty = form->grab().toImage();
  EXPECT_EQ(QColor(empty.pixel(498, 100)), form->palette().color(QPalette::Window));
  EXPECT_EQ(QColor(empty.pixel(350, 332)), QColor(160, 160, 164));
}

// ---- Events -----------------------------------------------------------------

using ui_Event = FormTest;

// One button and what a single click on it must do, both on the line and in the link state.
struct ButtonCase {
  const char* button;
  std::vector<std::string> sent;  // what reaches the line
  bool sms_write_pending;         // Save SMSs goes on to write the slots
};

TEST_F(ui_Event, DeviceButtonsStartTheirSequences) {
  const ButtonCase cases[] = {
      {"LoadPHONE", {"send AT+CPBR=1,100\r\n"}, false},
      {"SavePhone", {"send AT^SPBD=SM\r\n"}, false},
      // The read waits for the deletion's result.
      {"ButtonDeletePhone", {"send AT+CPBW=3\r\n", "pause 200"}, false},
      {"ButtonLoadSMS", {"send AT+CSDH=1\r\n"}, false},
      {"ButtonSaveSMS", {"send AT+CMGD=1\r\n"}, true},
      {"ButtonDeleteSMS", {"send AT+CMGD=1\r\n"}, false},
  };
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.button);
    state = LinkState{};
    state.DeviceReady = true;
    transcript.clear();
    form->ClearTree();
    form->AppendTreeNode("3:MASTER1[+420603111222]");
    Get<QTreeWidget>("TreeView1")->setCurrentItem(Get<QTreeWidget>("TreeView1")->topLevelItem(0));
    Get<QPushButton>(c.button)->click();
    EXPECT_EQ(transcript, c.sent);
    EXPECT_EQ(state.SmsWritePending, c.sms_write_pending);
  }
  EXPECT_TRUE(errors.empty());
}

// A sequence's progress and its last word stand beside the page tabs: the
// operator and SMS-centre panels stay readable all the while, and the text
// is cut to its room with the whole of it as the tooltip.
TEST_F(ui_Event, SequenceProgressHidesNoPanel) {
  form->SetOperatorPanel("Operator: \"Kestrune Net\"");
  form->SetCentrePanel("SMS centrum: +420600000100");
  state.DeviceReady = true;
  Get<QPushButton>("SavePhone")->click();
  auto* status = Get<QLabel>("SequenceStatus");
  EXPECT_EQ(status->toolTip(), "Save PBook: step 1 of 19, emptying the SIM phonebook");
  auto* bar = Get<StatusBar>("StatusBar1");
  EXPECT_FALSE(bar->ShowsSimpleText());
  EXPECT_EQ(bar->PanelText(0), "Operator: \"Kestrune Net\"");
  EXPECT_EQ(bar->PanelText(1), "SMS centrum: +420600000100");
  // Right of the tabs, left of the synchro bar, within the window.
  auto* pages = Get<QTabWidget>("PageControl1");
  EXPECT_GE(status->x(), pages->x() + pages->tabBar()->width());
  EXPECT_LE(status->geometry().right(), Get("Gauge1")->geometry().right());
  EXPECT_LE(status->fontMetrics().horizontalAdvance(status->text()), status->width());
  // A longer tab caption moves it, and it still fits.
  form->SetCaption("PHONE", "TELEFONNÍ SEZNAM");
  EXPECT_GE(status->x(), pages->x() + pages->tabBar()->sizeHint().width());
  EXPECT_LE(status->fontMetrics().horizontalAdvance(status->text()), status->width());
  EXPECT_EQ(status->toolTip(), "Save PBook: step 1 of 19, emptying the SIM phonebook");
}

// A port on which every send fails, used to drive an exception out of a button's handler.
class FailingPort : public FakePort {
 public:
  using FakePort::FakePort;
  void PutString(std::string_view) override { throw PortError("COM1 cannot be opened"); }
};

TEST(ui_EventError, AnErrorInAHandlerIsShownAndTheWindowGoesOn) {
  std::vector<std::string> errors;
  // The reporter is shared by the whole program and refers to the local vector, so it has to be
  // replaced before that vector goes out of scope.
  SetErrorReporter([&errors](const std::string& message) { errors.push_back(message); });
  {
    Transcript transcript;
    LinkState state;
    state.DeviceReady = true;
    FailingPort port(transcript);
    FakePause pause(transcript);
    // The form is declared last and so destroyed first, while the state, the port and the pause it
    // was given still exist.
    TForm1 form(state, port, pause);
    form.LoadPHONE->click();
    EXPECT_EQ(errors, std::vector<std::string>{"COM1 cannot be opened"});
    // An answer that does not convert ends the receive handler the same way.
    port.Receive("+CSQ: x,0\r\n");
    // The 11 announced characters are the nine of the answer plus CR and LF. The line is logged
    // before its value is converted, so the monitor shows it although the meter stays at 0.
    form.ApdComPort1TriggerAvail(11);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(form.Monitor->ReceivedText(), "+CSQ: x,0");
    EXPECT_EQ(form.Smeter->Value(), 0);
  }
  SetErrorReporter({});
}

TEST_F(ui_Event, ReceivedCharactersReachTheLineReceiver) {
  form->engine().sender().SendDirect("AT");
  port.Receive("\r\nOK\r\n");
  form->ApdComPort1TriggerAvail(6);
  EXPECT_EQ(Get<MonitorView>("Monitor")->ReceivedText(), "\nOK");
  EXPECT_FALSE(Get("LED")->isHidden());
  EXPECT_TRUE(state.DeviceReady);
  // Only the announced characters are read; the rest wait for the next event.
  port.Receive("+CSQ: 23,0\r\n");
  form->ApdComPort1TriggerAvail(5);
  EXPECT_EQ(port.rx.size(), 7u);
  form->ApdComPort1TriggerAvail(7);
  EXPECT_EQ(Get<Gauge>("Smeter")->Value(), 23);
  EXPECT_EQ(Get<Gauge>("Smeter")->BarColour(), QColor(0, 255, 0));
}

TEST_F(ui_Event, TimerTickRunsTheSupervision) {
  form->SetSynchroValue(5);
  form->SetLedVisible(true);
  form->Timer1Timer();
  EXPECT_EQ(form->SynchroValue(), 4);
  EXPECT_FALSE(Get("LoadPHONE")->isEnabled());
  EXPECT_FALSE(Get("ButtonDeleteSMS")->isEnabled());
  EXPECT_TRUE(Get("LED")->isHidden());
  // Timer1 itself drives the same handler once a second.
  form->SetSynchroValue(20);
  EXPECT_TRUE(QTest::qWaitFor([this] { return form->SynchroValue() == 19; },
                              vardolin::testing::kDeadlineMs));
}

TEST_F(ui_Event, ClickIntoAnEntryEditDropsTheTreeSelection) {
  ShowActive();
  auto* tree = Get<QTreeWidget>("TreeView1");
  auto* inner = Get<QTabWidget>("PageControl2");
  struct Click {
    const char* edit;
    const char* page;
    bool clears;
  };
  for (const Click& c : {Click{"MASTER3", "TabSheet2", true}, Click{"TEST5", "TabSheet3", true},
                         Click{"Credit", "TabSheet3", true}, Click{"MASTER8", "TabSheet2", true}}) {
    SCOPED_TRACE(c.edit);
    form->ClearTree();
    form->AppendTreeNode("5:TEST5[+420603000005]");
    tree->setCurrentItem(tree->topLevelItem(0));
    // A selection must exist before the click, or its absence afterwards would prove nothing.
    ASSERT_TRUE(form->SelectedNodeText().has_value());
    inner->setCurrentWidget(Get(c.page));
    QTest::mouseClick(Get(c.edit), Qt::LeftButton);
    EXPECT_EQ(form->SelectedNodeText().has_value(), !c.clears);
    EXPECT_EQ(QApplication::focusWidget(), Get(c.edit));  // the edit still takes the click
  }
  // The SMS edits have no click handler.
  Get<QTabWidget>("PageControl1")->setCurrentWidget(Get("SMS"));
  // The last click above dropped the selection, so it is made again. The tree keeps its current
  // item while the PHONE page is covered.
  tree->setCurrentItem(tree->topLevelItem(0));
  QTest::mouseClick(Get("SMSPhone1"), Qt::LeftButton);
  EXPECT_TRUE(form->SelectedNodeText().has_value());
}

TEST_F(ui_Event, CreationHandlerRunsTheProgramsHook) {
  int created = 0;
  // The first hook runs at creation, the second at closing; an empty one stands for no action.
  form->SetLifecycleHooks([&created] { ++created; }, {});
  EXPECT_TRUE(form->FormCreate());
  EXPECT_EQ(created, 1);
  form->SetLifecycleHooks([] { throw PortError("No serial port chosen"); }, {});
  // An exception from the hook does not leave FormCreate(): it is passed to the error reporter,
  // and the result false tells the caller that creation failed.
  EXPECT_FALSE(form->FormCreate());
  EXPECT_EQ(errors, std::vector<std::string>{"No serial port chosen"});
}

TEST_F(ui_Event, FailedCloseHandlerKeepsTheWindowOpen) {
  ShowActive();
  int closes = 0;
  // The count goes up before the throw, so it shows that the hook ran once for the refused close.
  form->SetLifecycleHooks({}, [&closes] {
    ++closes;
    throw Error("Unable to write to /opt/vardolin/vardolin.ini");
  });
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(errors, std::vector<std::string>{"Unable to write to /opt/vardolin/vardolin.ini"});
  // With a hook that returns normally the same window closes, so the earlier failure left nothing
  // behind that blocks it.
  form->SetLifecycleHooks({}, [&closes] { ++closes; });
  EXPECT_TRUE(form->close());
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(closes, 2);
}

}  // namespace
// With Moni unchecked nothing asks the unit: a unit that sends no signal
// lines leaves the bar empty and the buttons grey. Once the bar has been
// empty for a while the window says what it waits for and how to go on,
// until the bar is refilled (or Moni is checked); what the status said
// before comes back.
TEST_F(ui_Event, WithoutMoniASilentUnitIsToldAndTheHintGoesWithTheNextLine) {
  const QString hint = "The unit sends no signal lines: check Moni to have it asked.";
  auto* status = Get<QLabel>("SequenceStatus");
  form->SequenceEnded(SequenceReport{SequenceKind::kDeleteSms, {}, {}, false});
  const QString before = status->toolTip();
  ASSERT_FALSE(before.isEmpty());
  Get<QCheckBox>("Moni")->setChecked(false);
  form->SetSynchroValue(1);
  for (int tick = 0; tick < 2; ++tick) {
    form->Timer1Timer();
    EXPECT_EQ(status->toolTip(), before) << "tick " << tick;  // not yet: empty for a while
  }
  form->Timer1Timer();
  EXPECT_EQ(status->toolTip(), hint);
  EXPECT_EQ(status->accessibleName(), hint);
  EXPECT_FALSE(Get<QPushButton>("LoadPHONE")->isEnabled());
  form->Timer1Timer();
  EXPECT_EQ(status->toolTip(), hint);  // said once, and it stays
  // A "+CSQ" line refills the bar: the hint is gone.
  form->SetSynchroValue(27);
  EXPECT_EQ(status->toolTip(), before);
  // Checked Moni asks the unit itself: nothing to tell.
  form->SetSynchroValue(0);
  for (int tick = 0; tick < 5; ++tick) form->Timer1Timer();
  EXPECT_EQ(status->toolTip(), hint);
  Get<QCheckBox>("Moni")->setChecked(true);
  EXPECT_EQ(status->toolTip(), before);
  for (int tick = 0; tick < 5; ++tick) form->Timer1Timer();
  EXPECT_EQ(status->toolTip(), before);
}

}  // namespace vardolin::testing
