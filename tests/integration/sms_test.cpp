// The SMS page against the simulated unit: Save SMSs writes the six slots to
// SIM indices 1 to 6, Load SMSs shows what the SIM holds, Delele SMSs empties
// indices 1 to 6 and nothing else.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include "tests/integration/unit_rig.h"

namespace vardolin::integration {
namespace {

using ::testing::IsEmpty;

// What the technician types into the six slots, and what the fields then
// hold: the text filter puts a blank in front of every text.
struct Slot {
  const char* recipient;
  const char* typed_text;
  const char* text;
};
const Slot kTypedSlots[6] = {
    {"*100#", "Credit check", " Credit check"},
    {"+420601000002", "Lift 1 stuck (floor 3)!", " Lift 1 stuck (floor 3)!"},
    {"+420601000003", " Lift 2 stuck", " Lift 2 stuck"},
    // 40 characters with the blank: the longest text a slot holds.
    {"0041791234567", "Input 1 on, door open > 30 s, call 112?",
     " Input 1 on, door open > 30 s, call 112?"},
    {"+420601000005", "Input2 100%", " Input2 100%"},
    {"112", "Input 3 [alarm] - reset/test", " Input 3 [alarm] - reset/test"},
};

// Messages the SIM already holds: an old slot 1, a received message in slot
// 3, and two beyond the six slots that no button may touch.
const Messages kOldMessages = {
    {1, {"+420609999999", " old credit text", MessageStatus::kStoredUnsent, ""}},
    {3, {"+420608888888", "Hi", MessageStatus::kReceivedUnread, "24/05/01,10:15:00+08"}},
    {7, {"+420607777777", " keep seven", MessageStatus::kStoredSent, ""}},
    {9, {"+420606666666", "Hello", MessageStatus::kReceivedRead, "24/06/02,08:00:00+08"}},
};

std::string MemoLine(int index, const char* status, const std::string& address,
                     const std::string& stamp, const std::string& text) {
  const std::string header = " " + std::to_string(index) + ",\"" + status + "\",\"" + address +
                             "\",," + (stamp.empty() ? "" : "\"" + stamp + "\"");
  return header + "\"" + text + "\"\n";
}

TEST(IntegrationSms, SaveLoadAndDeleteTheSixSlots) {
  UnitRig rig(CardWith({}, kOldMessages));
  auto* memo = rig.Get<QPlainTextEdit>("SMSs");

  for (int slot = 0; slot < 6; ++slot) {
    rig.SetText(kSlots[slot].first, kTypedSlots[slot].recipient);
    rig.SetText(kSlots[slot].second, kTypedSlots[slot].typed_text);
    ASSERT_EQ(rig.Text(kSlots[slot].second), kTypedSlots[slot].text);
  }

  // ---- Save SMSs: delete 1 to 6, write the six slots, list them.
  int oks = rig.Oks();
  rig.Click("ButtonSaveSMS");
  ASSERT_TRUE(rig.state().SmsDeleting);
  // Six deletions, six writes, the list.
  ASSERT_TRUE(rig.WaitForOks(oks, 13));
  EXPECT_FALSE(rig.state().SmsDeleting);
  EXPECT_FALSE(rig.state().SmsWritePending);

  Messages expected;
  for (int slot = 0; slot < 6; ++slot) {
    expected.push_back(
        {slot + 1,
         {kTypedSlots[slot].recipient, kTypedSlots[slot].text, MessageStatus::kStoredUnsent, ""}});
  }
  expected.push_back(kOldMessages[2]);
  expected.push_back(kOldMessages[3]);
  EXPECT_EQ(rig.DumpedMessages(), expected);

  // The closing list refilled the slots from the SIM and the memo shows every
  // message, those beyond the six slots too.
  std::string listed;
  for (int slot = 0; slot < 6; ++slot) {
    listed +=
        MemoLine(slot + 1, "STO UNSENT", kTypedSlots[slot].recipient, "", kTypedSlots[slot].text);
  }
  listed += MemoLine(7, "STO SENT", "+420607777777", "", " keep seven");
  listed += MemoLine(9, "REC READ", "+420606666666", "24/06/02,08:00:00+08", "Hello");
  EXPECT_EQ(memo->toPlainText().toStdString(), listed);
  for (int slot = 0; slot < 6; ++slot) {
    EXPECT_EQ(rig.Text(kSlots[slot].first), kTypedSlots[slot].recipient);
    EXPECT_EQ(rig.Text(kSlots[slot].second), kTypedSlots[slot].text);
  }

  // ---- Load SMSs: whatever the fields held, they show the SIM again.
  for (int slot = 0; slot < 6; ++slot) {
    rig.SetText(kSlots[slot].first, "999");
    rig.SetText(kSlots[slot].second, "scratch");
  }
  oks = rig.Oks();
  rig.Click("ButtonLoadSMS");
  ASSERT_FALSE(rig.state().DeviceReady);
  ASSERT_TRUE(rig.WaitForOks(oks, 1));
  EXPECT_EQ(memo->toPlainText().toStdString(), listed);
  for (int slot = 0; slot < 6; ++slot) {
    EXPECT_EQ(rig.Text(kSlots[slot].first), kTypedSlots[slot].recipient);
    EXPECT_EQ(rig.Text(kSlots[slot].second), kTypedSlots[slot].text);
  }
  EXPECT_EQ(rig.DumpedMessages(), expected);

  // ---- Delele SMSs: indices 1 to 6 go, 7 and 9 stay; the list that checks
  // the deletions shows them in the memo.
  oks = rig.Oks();
  rig.Click("ButtonDeleteSMS");
  ASSERT_TRUE(rig.state().SmsDeleting);
  ASSERT_TRUE(rig.WaitForOks(oks, 6));
  EXPECT_FALSE(rig.state().SmsDeleting);
  EXPECT_EQ(rig.DumpedMessages(), (Messages{kOldMessages[2], kOldMessages[3]}));
  EXPECT_EQ(rig.StatusText(), "Delele SMSs: messages 1 to 6 deleted.");
  EXPECT_EQ(memo->toPlainText().toStdString(),
            MemoLine(7, "STO SENT", "+420607777777", "", " keep seven") +
                MemoLine(9, "REC READ", "+420606666666", "24/06/02,08:00:00+08", "Hello"));
  for (int slot = 0; slot < 6; ++slot) {
    EXPECT_EQ(rig.Text(kSlots[slot].first), "");
    EXPECT_EQ(rig.Text(kSlots[slot].second), "");
  }
  EXPECT_THAT(rig.errors(), IsEmpty());
}

}  // namespace
}  // namespace vardolin::integration
