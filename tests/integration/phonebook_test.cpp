// The PHONE page against the simulated unit: Load PBook, Save PBook and
// Delete PNum. through the real window and the real port, with the SIM read
// back from kestrune-sim's state dump; and one Save PBook under each of the
// line faults that a real unit and cable can show.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/integration/unit_rig.h"

namespace vardolin::integration {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A SIM as a unit in the field holds it: named entries out of table order and
// with gaps, the unit's own "IO" entry, and entries the tool does not know
// (a table name in lower case, one with a trailing blank, another name).
const Phonebook kFieldPhonebook = {
    {1, {"112", "MASTER1"}},
    {2, {"+420777000111", "MASTER2"}},
    {4, {"1", "IO"}},
    {5, {"*100#", "CRED"}},
    {7, {"999", "master3"}},
    {8, {"+420602000008", "TEST8"}},
    {9, {"555", "TEST1 "}},
    {12, {"+420603000012", "Service"}},
    {13, {"+420604000013", "TEST2"}},
};

// Load PBook: the read, then the SMS-centre question that its "OK" asks.
void LoadPhonebook(UnitRig& rig) {
  const int oks = rig.Oks();
  rig.Click("LoadPHONE");
  ASSERT_FALSE(rig.state().DeviceReady);
  ASSERT_TRUE(rig.WaitForOks(oks, 2));
}

TEST(IntegrationPhonebook, LoadShowsTheSimInFieldsAndTreeAndTheCentreInTheStatusBar) {
  UnitRig rig(CardWith(kFieldPhonebook, {}, "+420600000999"));
  // Stale values from before must not survive the load.
  rig.SetText("MASTER5", "777");
  rig.SetText("TEST1", "888");

  auto* status = rig.Get<StatusBar>("StatusBar1");
  ASSERT_EQ(status->PanelText(1).toStdString(), "SMS centrum:");
  ASSERT_NO_FATAL_FAILURE(LoadPhonebook(rig));

  EXPECT_EQ(status->PanelText(1).toStdString(), "SMS centrum: +420600000999");
  EXPECT_THAT(rig.EntryTexts(),
              ElementsAre("112", "+420777000111", "", "", "", "", "", "",            // MASTER1..8
                          "", "+420604000013", "", "", "", "", "", "+420602000008",  // TEST1..8
                          "*100#"));                                                 // CRED
  EXPECT_THAT(rig.TreeTexts(),
              ElementsAre("1:MASTER1[112]", "2:MASTER2[+420777000111]", "5:CRED[*100#]",
                          "7:master3[999]", "8:TEST8[+420602000008]", "9:TEST1 [555]",
                          "12:Service[+420603000012]", "13:TEST2[+420604000013]"));
  EXPECT_FALSE(rig.state().PhonebookWriting);
  EXPECT_TRUE(rig.DeviceButtonsEnabled());
  EXPECT_THAT(rig.errors(), IsEmpty());
  // Reading changed nothing on the SIM.
  EXPECT_EQ(rig.DumpedPhonebook(), kFieldPhonebook);
}

// A full Save PBook is answered by 19 "OK": the purge, 17 write steps (an
// "AT" for an empty field) and the closing read.
constexpr int kSaveOks = 19;

TEST(IntegrationPhonebook, SaveWritesExactlyTheFieldsAsTheNewPhonebook) {
  UnitRig rig(CardWith(kFieldPhonebook));
  ASSERT_NO_FATAL_FAILURE(LoadPhonebook(rig));
  ASSERT_EQ(rig.Text("MASTER1"), "112");

  // The technician edits the loaded values: types new ones, empties one,
  // pastes one with a blank in it (the field keeps only what may stay).
  auto* master4 = rig.Get<QLineEdit>("MASTER4");
  QTest::mouseClick(master4, Qt::LeftButton);
  QTest::keyClicks(master4, "604111222");
  rig.SetText("MASTER2", "");
  rig.SetText("MASTER8", "0800 123 456");
  rig.SetText("TEST3", "+420605000003");
  rig.SetText("TEST5", "#31#");
  rig.SetText("Credit", "*101#");
  const std::vector<std::string> typed = rig.EntryTexts();
  ASSERT_THAT(typed, ElementsAre("112", "", "", "604111222", "", "", "", "0800",  // MASTER1..8
                                 "", "+420604000013", "+420605000003", "", "#31#", "", "",
                                 "+420602000008", "*101#"));

  const int oks = rig.Oks();
  rig.Click("SavePhone");
  ASSERT_TRUE(rig.state().PhonebookWriting);
  ASSERT_TRUE(rig.WaitForOks(oks, kSaveOks));
  EXPECT_FALSE(rig.state().PhonebookWriting);

  // Exactly the named entries that hold a value, one after the other from
  // location 1; "IO", the unknown names and the emptied MASTER2 are gone.
  const Phonebook expected = {
      {1, {"112", "MASTER1"}},         {2, {"604111222", "MASTER4"}},   {3, {"0800", "MASTER8"}},
      {4, {"+420604000013", "TEST2"}}, {5, {"+420605000003", "TEST3"}}, {6, {"#31#", "TEST5"}},
      {7, {"+420602000008", "TEST8"}}, {8, {"*101#", "CRED"}},
  };
  EXPECT_EQ(WrittenPhonebook(typed), expected);
  EXPECT_EQ(rig.DumpedPhonebook(), expected);

  // The tree is rebuilt from the closing read; the fields show the SIM.
  EXPECT_THAT(rig.TreeTexts(),
              ElementsAre("1:MASTER1[112]", "2:MASTER4[604111222]", "3:MASTER8[0800]",
                          "4:TEST2[+420604000013]", "5:TEST3[+420605000003]", "6:TEST5[#31#]",
                          "7:TEST8[+420602000008]", "8:CRED[*101#]"));
  EXPECT_EQ(rig.EntryTexts(), typed);
  EXPECT_FALSE(rig.state().PhonebookDeletePending);
  EXPECT_THAT(rig.errors(), IsEmpty());
}

TEST(IntegrationPhonebook, DeleteRemovesTheSelectedEntryAndShowsTheReadBack) {
  UnitRig rig(CardWith(kFieldPhonebook));
  ASSERT_NO_FATAL_FAILURE(LoadPhonebook(rig));
  ASSERT_EQ(rig.Text("Credit"), "*100#");

  rig.ClickTreeNode("5:CRED[*100#]");
  const int oks = rig.Oks();
  rig.Click("ButtonDeletePhone");
  ASSERT_TRUE(rig.state().PhonebookDeletePending);
  // The deletion and the read behind it.
  ASSERT_TRUE(rig.WaitForOks(oks, 2));
  EXPECT_FALSE(rig.state().PhonebookDeletePending);

  Phonebook expected = kFieldPhonebook;
  std::erase_if(expected, [](const auto& entry) { return entry.first == 5; });
  EXPECT_EQ(rig.DumpedPhonebook(), expected);
  EXPECT_THAT(rig.TreeTexts(),
              ElementsAre("1:MASTER1[112]", "2:MASTER2[+420777000111]", "7:master3[999]",
                          "8:TEST8[+420602000008]", "9:TEST1 [555]", "12:Service[+420603000012]",
                          "13:TEST2[+420604000013]"));
  // The deleted code's field stays empty; the others are read back.
  EXPECT_EQ(rig.Text("Credit"), "");
  EXPECT_EQ(rig.Text("MASTER2"), "+420777000111");
  EXPECT_EQ(rig.Text("TEST2"), "+420604000013");
  EXPECT_THAT(rig.errors(), IsEmpty());
}

// ---- Save PBook on a difficult line -----------------------------------------

struct LineFault {
  const char* name;
  std::vector<std::string> options;
  int refused_step;  // write step the unit refuses with ERROR, 0 for none
};

void PrintTo(const LineFault& fault, std::ostream* os) {
  *os << fault.name;
}

class IntegrationSaveOnFaultyLine : public ::testing::TestWithParam<LineFault> {};

// Twelve of the 17 fields hold a value; the third of them is MASTER5.
const std::vector<std::pair<const char*, const char*>> kTyped = {
    {"MASTER1", "+420601000001"},
    {"MASTER2", "112"},
    {"MASTER5", "+420601000005"},
    {"MASTER6", "150"},
    {"MASTER8", "155"},
    {"TEST1", "+420602000001"},
    {"TEST2", "*21#"},
    {"TEST4", "0041221"},
    {"TEST6", "+420602000006"},
    {"TEST7", "#62#"},
    {"TEST8", "1188"},
    {"Credit", "*104*#"},
};

TEST_P(IntegrationSaveOnFaultyLine, SimEndsAsTheFieldsSay) {
  const LineFault& fault = GetParam();
  // The old phonebook, with entries that the purge must remove.
  UnitRig rig(CardWith({{1, {"1", "IO"}}, {2, {"999", "MASTER3"}}, {30, {"42", "Other"}}}),
              fault.options);
  for (const auto& [edit, text] : kTyped) rig.SetText(edit, text);
  const std::vector<std::string> typed = rig.EntryTexts();

  const int oks = rig.Oks();
  rig.Click("SavePhone");
  ASSERT_TRUE(rig.state().PhonebookWriting);

  // A refused write ends its step at once: the save needs no other answer
  // to go on (the supervision timer is stopped), one "OK" fewer.
  ASSERT_TRUE(rig.WaitForOks(oks, kSaveOks - (fault.refused_step == 0 ? 0 : 1)));
  ASSERT_TRUE(UnitRig::WaitFor([&] { return !rig.state().PhonebookReading; }));
  EXPECT_FALSE(rig.state().PhonebookWriting);
  EXPECT_EQ(rig.MonitorCount("ERROR"), fault.refused_step == 0 ? 0 : 1);

  const Phonebook expected = WrittenPhonebook(typed, fault.refused_step);
  EXPECT_EQ(rig.DumpedPhonebook(), expected);
  std::vector<std::string> nodes;
  for (const auto& [location, entry] : expected)
    nodes.push_back(std::to_string(location) + ":" + entry.name + "[" + entry.number + "]");
  EXPECT_EQ(rig.TreeTexts(), nodes);

  // The report: a refused entry opens it, naming the entry and the unit's
  // error result; a clean save says so in the status bar only.
  if (fault.refused_step == 0) {
    EXPECT_THAT(rig.shown_reports(), IsEmpty());
    EXPECT_EQ(rig.StatusText(), "Save PBook: all 17 entries read back as written.");
  } else {
    ASSERT_TRUE(UnitRig::WaitFor([&] { return rig.shown_reports().size() == 1; }));
    const SequenceReport& report = rig.shown_reports().front();
    ASSERT_EQ(report.items.size(), 17u);
    for (int step = 1; step <= 17; ++step) {
      const ItemResult& item = report.items[step - 1];
      if (step == fault.refused_step) {
        EXPECT_EQ(item.outcome, Outcome::kRefused);
        EXPECT_EQ(item.reason, "ERROR");
        EXPECT_EQ(item.sent, typed[step - 1]);
      } else {
        EXPECT_TRUE(IsGood(item.outcome)) << item.item << ": " << OutcomeName(item.outcome);
      }
    }
    EXPECT_THAT(report.Details(), ::testing::HasSubstr(std::string(kNamedEntries[fault.refused_step - 1].sim_name) +
                                                       ": sent, and refused by the unit: ERROR"));
  }
  // The save empties no field, and the read finds what was typed.
  EXPECT_EQ(rig.EntryTexts(), typed);

  // The link is free and in step again: Load PBook shows the SIM.
  ASSERT_NO_FATAL_FAILURE(LoadPhonebook(rig));
  EXPECT_EQ(rig.TreeTexts(), nodes);
  std::vector<std::string> shown = typed;
  if (fault.refused_step != 0) shown[fault.refused_step - 1].clear();
  EXPECT_EQ(rig.EntryTexts(), shown);
  EXPECT_THAT(rig.errors(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, IntegrationSaveOnFaultyLine,
    ::testing::Values(LineFault{"Latency30ms", {"--latency", "30"}, 0},
                      LineFault{"LineRate", {"--line-rate"}, 0},
                      LineFault{"SplitAnswers", {"--split", "--seed", "4711"}, 0},
                      LineFault{"GarbageAfterResults", {"--garbage", "--seed", "99"}, 0},
                      LineFault{"ThirdWriteRefused", {"--error-on", "AT+CPBW@3"}, 5}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vardolin::integration

namespace vardolin::integration {
namespace {

// A module that gives international numbers without their "+" (type 145):
// the window shows them with it, a save writes them international, and the
// check after it agrees, save after save.
TEST(IntegrationPhonebook, InternationalNumbersWithoutPlusStayInternational) {
  UnitRig rig(CardWith({{1, {"+420601234567", "MASTER1"}}, {2, {"112", "MASTER2"}}}),
              {"--phonebook-without-plus"});
  LoadPhonebook(rig);
  EXPECT_EQ(rig.Text("MASTER1"), "+420601234567");
  EXPECT_EQ(rig.Text("MASTER2"), "112");
  for (int run = 1; run <= 2; ++run) {
    const int oks = rig.Oks();
    rig.Click("SavePhone");
    ASSERT_TRUE(rig.WaitForOks(oks, 19)) << run;
    ASSERT_TRUE(UnitRig::WaitFor([&] { return !rig.state().PhonebookReading; }));
    EXPECT_EQ(rig.StatusText(), "Save PBook: all 17 entries read back as written.") << run;
    EXPECT_THAT(rig.shown_reports(), IsEmpty()) << run;
    EXPECT_EQ(rig.DumpedPhonebook(), (Phonebook{{1, {"+420601234567", "MASTER1"}},
                                                {2, {"112", "MASTER2"}}}))
        << run;
    EXPECT_EQ(rig.Text("MASTER1"), "+420601234567") << run;
  }
}

}  // namespace
}  // namespace vardolin::integration
