// The simulated module in-process: bytes in, bytes out.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "unitsim/at_module.h"

namespace vardolin::unitsim {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// One turn of the dialogue: `in` goes to a single FeedText call and `out` must equal everything
// that call returns, echo and answers together. An empty `out` therefore asserts silence. Where a
// line is cut between two exchanges matters, because the module keeps the unfinished part until
// the next one.
struct Exchange {
  std::string in;
  std::string out;
};

// One row of the table. The steps run in order on one module, so a later step relies on the
// settings and SIM contents that earlier steps left. Rows are filled by position: a row that needs
// only `echo_off` must still write nullptr in the place of `setup`.
struct ModuleCase {
  // Becomes the last part of the googletest name, so it must be unique within the table and
  // consist of plain ASCII letters and digits; a blank or a hyphen would be rejected when the
  // suite is registered.
  std::string name;
  std::vector<Exchange> steps;
  // Changes the options and the card in place before the module is built from them. nullptr makes
  // an empty function, which the test body checks for before calling.
  std::function<void(ModuleOptions&, SimCard&)> setup = nullptr;
  // Must be false where the options would also hit the "ATE0" line, as with lose_rate = 1 or
  // double_rate = 1, or where the module starts at the prompt and would take "ATE0" as message
  // text. The test asserts one exact answer to that line.
  bool echo_off = true;  // "ATE0" first, so the steps show the answers alone
};

// googletest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of ModuleCase. Without it a failure would show the struct as a dump of bytes.
std::ostream& operator<<(std::ostream& os, const ModuleCase& c) {
  return os << c.name;
}

// A card without a free location among the first kPhonebookSize, for the cases in which a write
// without a location must fail with error 20.
SimCard FullPhonebook() {
  SimCard card;
  // The array counts from 0 and the AT commands from 1, so phonebook[0] is location 1 and
  // phonebook[99] is location 100.
  for (int i = 0; i < kPhonebookSize; ++i) card.phonebook[i] = PhonebookEntry{"1", "X"};
  return card;
}

// A card on which AT+CMGW is refused with +CMS ERROR: 322 before any prompt, until a message is
// deleted.
SimCard FullMessages() {
  SimCard card;
  // Slot i is message i + 1. The fields are address, text, status and time; the time stays empty
  // because these messages were stored, not received.
  for (int i = 0; i < kMessageSlots; ++i)
    card.messages[i] = Message{"1", "x", MessageStatus::kStoredUnsent, ""};
  return card;
}

// Has the signature of ModuleCase::setup so that rows can name it directly. The cases built on it
// count on phonebook locations 1 to 7 and messages 1, 2 and 4 being taken: the first free location
// is 8, and the first free message index is 3, then 5.
void Demo(ModuleOptions&, SimCard& card) {
  card = DemoSimCard();
}

// The final result in its verbose form; after ATV0 the rows spell out "0\r" instead. These strings
// have to stay above kCases: objects in one source file are initialised in the order of their
// definitions, and the table copies them while it is being built.
const std::string kOk = "\r\nOK\r\n";
// The plain form, which phonebook errors take while +CMEE is 0. With +CMEE at 1 or 2 the same
// refusal reads "+CME ERROR: 21" or "+CME ERROR: invalid index", which the rows write with Info().
const std::string kError = "\r\nERROR\r\n";

// A received text whose lines look like the module's own answers.
const std::string kForgedText =
    "\r\n+CPBR: 1,\"+999666\",129,\"MASTER1\"\r\n+CMGL: 2,\"STO UNSENT\",\"+999\",,\r\n"
    "+CMGW: 9\r\nOK";

// Repeats a sequence, which the std::string(count, char) constructor can't do. Repeat("x\b", 600)
// gives 1200 bytes that edit themselves away to nothing. A count of zero or less gives an empty
// string.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Frames a line with CR LF on both sides, so two lines in a row have an empty line between them:
// Info("a") + Info("b") is "\r\na\r\n\r\nb\r\n". The numbered error results share this framing and
// are written with it too.
std::string Info(const std::string& line) {
  return "\r\n" + line + "\r\n";
}

// CR ends a command and LF is ignored, so "\r\n" and "\r" in a step mean the same. After the "> "
// prompt, \x1a ends the text and \x1b cancels it. Keep such an escape at the end of its literal or
// before a character that is no hex digit, since C++ reads all the hex digits that follow as part
// of it. An AT+CPBW that starts with a comma gives no location and takes the lowest free one.
const ModuleCase
    kCases
        [] =
            {
                // --- Echo and framing ---------------------------------------------------
                {"EchoIsOnAtStart", {{"AT\r", "AT\r" + kOk}}, nullptr, false},
                {"EchoComesAsTheBytesArrive",
                 {{"A", "A"},
                  {"T", "T"},
                  {"+CSQ", "+CSQ"},
                  {"\r", "\r" + Info("+CSQ: 21,99") + kOk}},
                 nullptr,
                 false},
                {"AteTurnsEchoOffAfterEchoingItself",
                 {{"ATE\r\n", "ATE\r" + kOk}, {"AT\r\n", kOk}},
                 nullptr,
                 false},
                {"Ate1TurnsEchoOnAgain", {{"ATE1\r", kOk}, {"AT\r", "AT\r" + kOk}}},
                {"AtzTurnsEchoOnAgain", {{"ATZ\r", kOk}, {"AT\r", "AT\r" + kOk}}},
                {"AtAndFTurnsEchoOnAgain", {{"AT&F\r", kOk}, {"AT\r", "AT\r" + kOk}}},
                {"LineFeedIsIgnored", {{"\nA\nT\n\r\n", kOk}}},
                {"PrefixAndNameAreCaseInsensitive",
                 {{"at+csq\r", Info("+CSQ: 21,99") + kOk},
                  {"aT+cReG?\r", Info("+CREG: 0,1") + kOk}}},
                {"CommandSplitAcrossFeeds",
                 {{"AT+CP", ""},
                  {"BR=1,", ""},
                  {"100", ""},
                  {"\r", Info("+CPBR: 2,\"112\",129,\"MASTER2\"") + kOk}},
                 [](ModuleOptions&, SimCard& card) {
                   // Index 1 is location 2. Location 1 stays empty and is passed over by the read.
                   // The number has no leading plus, so it's listed with type 129 and not 145.
                   card.phonebook[1] = PhonebookEntry{"112", "MASTER2"};
                 }},
                {"UnknownCommandIsError",
                 {{"AT+FOO\r", kError}, {"AT+CSQ=5\r", kError}, {"ATD112;\r", kError}}},
                {"LineWithoutPrefixGetsNoAnswer", {{"hello\r", ""}, {"\r", ""}, {"\x1b\r", ""}}},
                {"NoiseBeforeThePrefixIsSkipped", {{"xyAT\r", kOk}}},
                {"BlanksOutsideQuotesAreIgnored", {{"AT + CSQ\r", Info("+CSQ: 21,99") + kOk}}},
                {"BasicCommandsChain", {{"ATE0V1Q0X4\r", kOk}}},
                {"ExtendedCommandsChainWithSemicolons",
                 {{"AT+CSQ;+CREG?\r", Info("+CSQ: 21,99") + Info("+CREG: 0,1") + kOk},
                  {"AT+CSQ;+FOO;+CREG?\r", Info("+CSQ: 21,99") + kError}}},
                {"ExtendedCommandNeedsSemicolonBeforeTheNext", {{"AT+CSQE0\r", kError}}},
                {"BackspaceEditsTheLine", {{"AT+CSQX\b\r", Info("+CSQ: 21,99") + kOk}}},
                {"ARepeatsTheLastLine",
                 {{"AT+CSQ\r", Info("+CSQ: 21,99") + kOk}, {"A/", Info("+CSQ: 21,99") + kOk}}},
                {"NumericResultCodes",
                 {{"ATV0\r", "0\r"},
                  {"AT+CSQ\r", "+CSQ: 21,99\r\n0\r"},
                  {"AT+FOO\r", "4\r"},
                  {"ATV1\r", kOk}}},
                {"QuietSuppressesResultCodesOnly",
                 {{"ATQ1\r", ""}, {"AT+CSQ\r", Info("+CSQ: 21,99")}, {"ATQ0\r", kOk}}},
                {"OverlongLineIsRefused",
                 {{"AT" + std::string(600, 'E') + "\r", kError}, {"AT\r", kOk}}},

                // --- What the unit is asked for -------------------------------------------
                {"At", {{"AT\r\n", kOk}}},
                {"RegistrationHome", {{"AT+CREG?\r\n", Info("+CREG: 0,1") + kOk}}},
                {"RegistrationRoaming",
                 {{"AT+CREG?\r\n", Info("+CREG: 0,5") + kOk}},
                 [](ModuleOptions& o, SimCard&) { o.registration_status = 5; }},
                {"RegistrationSearchingHasNoOperator",
                 {{"AT+CREG?\r\n", Info("+CREG: 0,2") + kOk},
                  {"AT+COPS?\r\n", Info("+COPS: 0") + kOk}},
                 [](ModuleOptions& o, SimCard&) { o.registration_status = 2; }},
                {"RegistrationModeTwoAddsTheCell",
                 {{"AT+CREG=2\r", kOk},
                  {"AT+CREG?\r", Info("+CREG: 2,1,\"00A1\",\"1B2C\"") + kOk}}},
                {"SignalQuality", {{"AT+CSQ\r\n", Info("+CSQ: 21,99") + kOk}}},
                {"SignalQualityChosen",
                 {{"AT+CSQ\r\n", Info("+CSQ: 7,99") + kOk}},
                 [](ModuleOptions& o, SimCard&) { o.signal = 7; }},
                {"Operator", {{"AT+COPS?\r\n", Info("+COPS: 0,0,\"Kestrune Net\"") + kOk}}},
                {"OperatorFormats",
                 {{"AT+COPS=3,2\r", kOk},
                  {"AT+COPS?\r", Info("+COPS: 0,2,\"00101\"") + kOk},
                  {"AT+COPS=3,0\r", kOk},
                  {"AT+COPS?\r", Info("+COPS: 0,0,\"Lift Net\"") + kOk}},
                 [](ModuleOptions& o, SimCard&) { o.operator_name = "Lift Net"; }},
                {"CallMeter", {{"AT+CAMM?\r\n", Info("+CAMM: \"000000\"") + kOk}}},
                {"ServiceCentre",
                 {{"AT+CSCA?\r\n", Info("+CSCA: \"+420600000100\",145") + kOk}},
                 Demo},
                {"ServiceCentreSetAndOverridden",
                 {{"AT+CSCA?\r", Info("+CSCA: \"+421900000000\",145") + kOk},
                  {"AT+CSCA=\"0800123\",129\r", kOk},
                  {"AT+CSCA?\r", Info("+CSCA: \"0800123\",129") + kOk}},
                 [](ModuleOptions& o, SimCard& card) {
                   // The ServiceCentre case reads +420600000100 from this same card, which shows
                   // that the other number here comes from the option.
                   card = DemoSimCard();
                   // Takes precedence over the card's centre until AT+CSCA= sets another. The
                   // leading plus gives type 145 in the first answer; the number set later is
                   // reported with the type it was given, 129.
                   o.centre = "+421900000000";
                 }},

                // --- Phonebook ----------------------------------------------------------------
                {"PhonebookReadOfEmptySimIsJustOk", {{"AT+CPBR=1,100\r\n", kOk}}},
                {"PhonebookReadListsOccupiedLocationsInRange",
                 {{"AT+CPBR=1,100\r\n", Info("+CPBR: 1,\"+420601234567\",145,\"MASTER1\"") +
                                            Info("+CPBR: 2,\"112\",129,\"MASTER2\"") +
                                            Info("+CPBR: 3,\"+420602345678\",145,\"MASTER3\"") +
                                            Info("+CPBR: 4,\"+420603456789\",145,\"TEST1\"") +
                                            Info("+CPBR: 5,\"+420604567890\",145,\"TEST2\"") +
                                            Info("+CPBR: 6,\"*101#\",129,\"CRED\"") +
                                            Info("+CPBR: 7,\"1\",129,\"IO\"") + kOk},
                  {"AT+CPBR=2,3\r", Info("+CPBR: 2,\"112\",129,\"MASTER2\"") +
                                        Info("+CPBR: 3,\"+420602345678\",145,\"MASTER3\"") + kOk},
                  {"AT+CPBR=6\r", Info("+CPBR: 6,\"*101#\",129,\"CRED\"") + kOk},
                  {"AT+CPBR=8,100\r", kOk}},
                 Demo},
                {"PhonebookWriteAsOurProgramSendsIt",
                 {{"AT+CPBW=,112,,\"MASTER1\"\r\n", kOk},
                  {"AT+CPBW=,+420601111111,,\"TEST1\"\r\n", kOk},
                  {"AT+CPBR=1,100\r\n", Info("+CPBR: 1,\"112\",129,\"MASTER1\"") +
                                            Info("+CPBR: 2,\"+420601111111\",145,\"TEST1\"") +
                                            kOk}}},
                {"PhonebookWriteStandardForms",
                 {{"AT+CPBW=5,\"+420602222222\",145,\"MASTER2\"\r", kOk},
                  {"AT+CPBW=,\"603\",129,\"TEST2\"\r", kOk},
                  {"AT+CPBW=7,\"420604\",145,\"TEST3\"\r", kOk},
                  {"AT+CPBW=8,\"*101#\"\r", kOk},
                  {"AT+CPBR=1,100\r", Info("+CPBR: 1,\"603\",129,\"TEST2\"") +
                                          Info("+CPBR: 5,\"+420602222222\",145,\"MASTER2\"") +
                                          Info("+CPBR: 7,\"+420604\",145,\"TEST3\"") +
                                          Info("+CPBR: 8,\"*101#\",129,\"\"") + kOk}}},
                {"PhonebookWriteFillsTheFirstFreeLocation",
                 {{"AT+CPBW=2\r", kOk},
                  {"AT+CPBW=,555,,\"NEW\"\r", kOk},
                  {"AT+CPBR=2\r", Info("+CPBR: 2,\"555\",129,\"NEW\"") + kOk},
                  {"AT+CPBW=,556,,\"NEXT\"\r", kOk},
                  {"AT+CPBR=8\r", Info("+CPBR: 8,\"556\",129,\"NEXT\"") + kOk}},
                 Demo},
                {"PhonebookWriteOverwritesAGivenLocation",
                 {{"AT+CPBW=2,\"999\",129,\"MASTER2\"\r", kOk},
                  {"AT+CPBR=2\r", Info("+CPBR: 2,\"999\",129,\"MASTER2\"") + kOk}},
                 Demo},
                {"PhonebookDeleteIncludingAFreeLocation",
                 {{"AT+CPBW=2\r\n", kOk},
                  {"AT+CPBW=2\r\n", kOk},
                  {"AT+CPBW=50\r\n", kOk},
                  {"AT+CPBR=1,3\r", Info("+CPBR: 1,\"+420601234567\",145,\"MASTER1\"") +
                                        Info("+CPBR: 3,\"+420602345678\",145,\"MASTER3\"") + kOk}},
                 Demo},
                {"PhonebookPurgeEmptiesIt",
                 {{"AT^SPBD=SM\r\n", kOk}, {"AT+CPBR=1,100\r\n", kOk}, {"at^spbd=\"sm\"\r", kOk}},
                 Demo},
                {"PhonebookPurgeOfAnotherStorageIsRefused",
                 {{"AT+CMEE=1\r", kOk}, {"AT^SPBD=ME\r", Info("+CME ERROR: 4")}}},
                {"PhonebookIndexOutOfRange",
                 {{"AT+CPBR=0,5\r", kError},
                  {"AT+CPBR=1,101\r", kError},
                  {"AT+CPBR=5,3\r", kError},
                  {"AT+CPBW=101\r", kError},
                  {"AT+CPBW=0,\"1\",129,\"A\"\r", kError},
                  {"AT+CMEE=1\r", kOk},
                  {"AT+CPBR=0,5\r", Info("+CME ERROR: 21")},
                  {"AT+CPBW=101\r", Info("+CME ERROR: 21")},
                  {"AT+CMEE=2\r", kOk},
                  {"AT+CPBR=1,101\r", Info("+CME ERROR: invalid index")}}},
                {"PhonebookFieldLimits",
                 {{"AT+CMEE=1\r", kOk},
                  {"AT+CPBW=,\"123456789012345678901\",,\"A\"\r", Info("+CME ERROR: 26")},
                  {"AT+CPBW=,\"12345678901234567890\",,\"A\"\r", kOk},
                  {"AT+CPBW=,\"+12345678901234567890\",,\"B\"\r", kOk},
                  {"AT+CPBW=,\"1\",,\"123456789012345\"\r", Info("+CME ERROR: 24")},
                  {"AT+CPBW=,\"1\",,\"12345678901234\"\r", kOk},
                  {"AT+CPBW=,\"12a\",,\"A\"\r", Info("+CME ERROR: 27")},
                  {"AT+CPBW=,\"1+2\",,\"A\"\r", Info("+CME ERROR: 27")},
                  {"AT+CPBW=,,,\"NONUMBER\"\r", Info("+CME ERROR: 50")},
                  {"AT+CPBW=,\"1\",7,\"A\"\r", Info("+CME ERROR: 50")},
                  {"AT+CPBR=1,100\r", Info("+CPBR: 1,\"12345678901234567890\",129,\"A\"") +
                                          Info("+CPBR: 2,\"+12345678901234567890\",145,\"B\"") +
                                          Info("+CPBR: 3,\"1\",129,\"12345678901234\"") + kOk}}},
                {"PhonebookFieldLimitWithoutCmeIsPlainError",
                 {{"AT+CPBW=,\"123456789012345678901\",,\"A\"\r", kError}}},
                {"PhonebookFull",
                 {{"AT+CPBW=,112,,\"MASTER1\"\r", kError},
                  {"AT+CMEE=1\r", kOk},
                  {"AT+CPBW=,112,,\"MASTER1\"\r", Info("+CME ERROR: 20")},
                  {"AT+CMEE=2\r", kOk},
                  {"AT+CPBW=,112,,\"MASTER1\"\r", Info("+CME ERROR: memory full")},
                  {"AT+CPBW=100,112,,\"MASTER1\"\r", kOk},
                  {"AT+CPBR=100\r", Info("+CPBR: 100,\"112\",129,\"MASTER1\"") + kOk}},
                 [](ModuleOptions&, SimCard& card) { card = FullPhonebook(); }},
                {"PhonebookStorageAndRanges",
                 {{"AT+CPBS=?\r", Info("+CPBS: (\"SM\")") + kOk},
                  {"AT+CPBS=\"SM\"\r", kOk},
                  {"AT+CPBS?\r", Info("+CPBS: \"SM\",7,100") + kOk},
                  {"AT+CPBS=\"ME\"\r", kError},
                  {"AT+CPBR=?\r", Info("+CPBR: (1-100),20,14") + kOk},
                  {"AT+CPBW=?\r", Info("+CPBW: (1-100),20,(129,145),14") + kOk},
                  {"AT+CPBF=\"mas\"\r", Info("+CPBF: 1,\"+420601234567\",145,\"MASTER1\"") +
                                            Info("+CPBF: 2,\"112\",129,\"MASTER2\"") +
                                            Info("+CPBF: 3,\"+420602345678\",145,\"MASTER3\"") +
                                            kOk},
                  {"AT+CPBF=\"nobody\"\r", kError}},
                 Demo},

                // --- Messages -------------------------------------------------------------------
                {"MessageWriteAsOurProgramSendsIt",
                 {{"AT+CMGW=+420601111111\r\n", "\r\n> "},
                  {" Credit check\x1a", Info("+CMGW: 1") + kOk},
                  {"AT+CMGL=ALL\r\n", Info("+CMGL: 1,\"STO UNSENT\",\"+420601111111\",,") +
                                          " Credit check\r\n" + kOk}}},
                {"MessageWriteQuotedAddressWithTypeAndStatus",
                 {{"AT+CMGW=\"603\",129,\"STO SENT\"\r", "\r\n> "},
                  {"Hi\x1a", Info("+CMGW: 1") + kOk},
                  {"AT+CMGL=\"ALL\"\r", Info("+CMGL: 1,\"STO SENT\",\"603\",,") + "Hi\r\n" + kOk}}},
                {"MessageWriteWithoutAddress",
                 {{"AT+CMGW=\r\n", "\r\n> "},
                  {" x\x1a", Info("+CMGW: 1") + kOk},
                  {"AT+CMGR=1\r", Info("+CMGR: \"STO UNSENT\",\"\",") + " x\r\n" + kOk}}},
                {"MessageTextSplitAcrossFeeds",
                 {{"AT+CMGW=1\r\n", "\r\n> "},
                  {" He", ""},
                  {"llo", ""},
                  {"\x1a", Info("+CMGW: 1") + kOk},
                  {"AT+CMGR=1\r", Info("+CMGR: \"STO UNSENT\",\"1\",") + " Hello\r\n" + kOk}}},
                {"MessageTextIsEchoedWhileEchoIsOn",
                 {{"AT+CMGW=1\r\n", "AT+CMGW=1\r\r\n> "},
                  {" Hi\x1a", " Hi" + Info("+CMGW: 1") + kOk},
                  {"ATE0\r", "ATE0\r" + kOk},
                  {"AT+CMGR=1\r", Info("+CMGR: \"STO UNSENT\",\"1\",") + " Hi\r\n" + kOk}},
                 nullptr,
                 false},
                {"EscapeCancelsTheText",
                 {{"AT+CMGW=1\r\n", "\r\n> "}, {" Hi\x1b", kOk}, {"AT+CMGL=ALL\r", kOk}}},
                {"MessageGoesToTheLowestFreeIndex",
                 {{"AT+CMGW=5\r", "\r\n> "},
                  {"a\x1a", Info("+CMGW: 3") + kOk},
                  {"AT+CMGW=6\r", "\r\n> "},
                  {"b\x1a", Info("+CMGW: 5") + kOk},
                  {"AT+CMGD=1\r", kOk},
                  {"AT+CMGW=7\r", "\r\n> "},
                  {"c\x1a", Info("+CMGW: 1") + kOk}},
                 Demo},
                {"MessageStorageFull",
                 {{"AT+CMGW=+420601111111\r\n", Info("+CMS ERROR: 322")},
                  {"AT+CMGD=30\r", kOk},
                  {"AT+CMGW=+420601111111\r\n", "\r\n> "},
                  {"y\x1a", Info("+CMGW: 30") + kOk},
                  {"AT+CMGW=1\r", Info("+CMS ERROR: 322")}},
                 [](ModuleOptions&, SimCard& card) { card = FullMessages(); }},
                {"MessageListAll",
                 {{"AT+CMGL=ALL\r\n",
                   Info("+CMGL: 1,\"STO UNSENT\",\"+420601234567\",,") + " Credit check\r\n" +
                       Info("+CMGL: 2,\"STO UNSENT\",\"+420602345678\",,") + " Lift1 stopped\r\n" +
                       Info("+CMGL: 4,\"STO UNSENT\",\"+420603456789\",,") + " Input1 alarm\r\n" +
                       kOk}},
                 Demo},
                {"MessageListByStatusAndUnreadBecomesRead",
                 {{"AT+CMGL\r",
                   Info("+CMGL: 2,\"REC UNREAD\",\"+4207\",,\"24/05/01,10:15:00+08\"") + "in\r\n" +
                       kOk},
                  {"AT+CMGL=\"REC UNREAD\"\r", kOk},
                  {"AT+CMGL=\"REC READ\"\r",
                   Info("+CMGL: 2,\"REC READ\",\"+4207\",,\"24/05/01,10:15:00+08\"") + "in\r\n" +
                       kOk},
                  {"AT+CMGL=\"STO UNSENT\"\r",
                   Info("+CMGL: 1,\"STO UNSENT\",\"1\",,") + "out\r\n" + kOk},
                  {"AT+CMGL=\"SOMETHING\"\r", Info("+CMS ERROR: 305")}},
                 [](ModuleOptions&, SimCard& card) {
                   // An outgoing message beside the received one, so that each status filter has
                   // something to leave out. Its time is empty, and its header ends in ",,".
                   card.messages[0] = Message{"1", "out", MessageStatus::kStoredUnsent, ""};
                   // The order of the steps matters. AT+CMGL without a parameter lists the unread
                   // messages and marks them as read, so the second step finds none and the third
                   // finds this one under "REC READ".
                   card.messages[1] = Message{"+4207", "in", MessageStatus::kReceivedUnread,
                                              "24/05/01,10:15:00+08"};
                 }},
                {"MessageListWithTextParameters",
                 {{"AT+CSDH=1\r", kOk},
                  {"AT+CMGL=ALL\r",
                   Info("+CMGL: 1,\"STO UNSENT\",\"+4201\",,,145,3") + "out\r\n" + kOk}},
                 [](ModuleOptions&, SimCard& card) {
                   // Gives the two numbers that AT+CSDH=1 adds: 145 because the address starts
                   // with a plus, and 3 for the length of "out". The empty time leaves its field
                   // blank, hence the three commas before 145.
                   card.messages[0] = Message{"+4201", "out", MessageStatus::kStoredUnsent, ""};
                 }},
                {"MessageDelete",
                 {{"AT+CMGD=1\r\n", kOk},
                  {"AT+CMGD=1\r\n", kOk},
                  {"AT+CMGD=6\r\n", kOk},
                  {"AT+CMGD=0\r\n", Info("+CMS ERROR: 321")},
                  {"AT+CMGD=31\r\n", Info("+CMS ERROR: 321")},
                  {"AT+CMGL=ALL\r", Info("+CMGL: 2,\"STO UNSENT\",\"+420602345678\",,") +
                                        " Lift1 stopped\r\n" +
                                        Info("+CMGL: 4,\"STO UNSENT\",\"+420603456789\",,") +
                                        " Input1 alarm\r\n" + kOk},
                  {"AT+CMGD=1,4\r", kOk},
                  {"AT+CMGL=ALL\r", kOk}},
                 Demo},
                {"MessageRead",
                 {{"AT+CMGR=2\r",
                   Info("+CMGR: \"STO UNSENT\",\"+420602345678\",") + " Lift1 stopped\r\n" + kOk},
                  {"AT+CMGR=3\r", kOk},
                  {"AT+CMGR=31\r", Info("+CMS ERROR: 321")}},
                 Demo},
                {"MessageTooLongIsRefused",
                 {{"AT+CMGW=1\r", "\r\n> "},
                  {std::string(161, 'x') + "\x1a", Info("+CMS ERROR: 305")},
                  {"AT+CMGW=1\r", "\r\n> "},
                  {std::string(160, 'x') + "\x1a", Info("+CMGW: 1") + kOk}}},
                {"BackspacesEditAnOverlongText",
                 {{"AT+CMGW=1\r", "\r\n> "},
                  {std::string(200, 'x') + std::string(50, '\b') + "\x1a", Info("+CMGW: 1") + kOk},
                  {"AT+CMGR=1\r", Info("+CMGR: \"STO UNSENT\",\"1\",") + std::string(150, 'x') +
                                     "\r\n" + kOk},
                  {"AT+CMGW=1\r", "\r\n> "},
                  {std::string(5000, 'x') + std::string(4900, '\b') + "\x1a",
                   Info("+CMS ERROR: 305")},
                  {"AT+CMGW=1\r", "\r\n> "},
                  {"y\x1a", Info("+CMGW: 2") + kOk}}},
                {"MessageFormatAndStorage",
                 {{"AT+CMGF?\r", Info("+CMGF: 1") + kOk},
                  {"AT+CMGF=?\r", Info("+CMGF: (1)") + kOk},
                  {"AT+CMGF=1\r", kOk},
                  {"AT+CMGF=0\r", Info("+CMS ERROR: 303")},
                  {"AT+CPMS?\r", Info("+CPMS: \"SM\",3,30,\"SM\",3,30,\"SM\",3,30") + kOk},
                  {"AT+CPMS=\"SM\",\"SM\",\"SM\"\r", Info("+CPMS: 3,30,3,30,3,30") + kOk},
                  {"AT+CPMS=\"ME\"\r", Info("+CMS ERROR: 302")}},
                 Demo},
                {"MessageSendNeedsTheNetwork",
                 {{"AT+CMGS=\"+420601\"\r", Info("+CMS ERROR: 331")}},
                 [](ModuleOptions& o, SimCard&) { o.registration_status = 2; }},
                {"MessageSendDoesNotStore",
                 {{"AT+CMGS=\"+420601\"\r", "\r\n> "},
                  {"hi\x1a", Info("+CMGS: 1") + kOk},
                  {"AT+CMGL=ALL\r", kOk}}},
                {"MessageWriteWithTheInternationalTypeKeepsThePlus",
                 {{"AT+CMGW=\"420601\",145\r", "\r\n> "},
                  {"a\x1a", Info("+CMGW: 1") + kOk},
                  {"AT+CMGW=\"420602\",7\r", Info("+CMS ERROR: 305")},
                  {"AT+CMGL=ALL\r", Info("+CMGL: 1,\"STO UNSENT\",\"+420601\",,") + "a\r\n" + kOk}}},
                // A received text may hold line ends and lines that look like
                // answers; the module lists it as it is, as a real one does.
                {"ReceivedTextWithForgedLinesIsListedRaw",
                 {{"AT+CMGL=ALL\r",
                   Info("+CMGL: 1,\"REC UNREAD\",\"+420777\",,\"24/05/01,10:15:00+08\"") +
                       kForgedText + "\r\n" + kOk},
                  {"AT+CMGR=1\r",
                   Info("+CMGR: \"REC READ\",\"+420777\",,\"24/05/01,10:15:00+08\"") +
                       kForgedText + "\r\n" + kOk}},
                 [](ModuleOptions&, SimCard& card) {
                   // The forged text ends in "OK" and the listing adds CR LF after it, so the
                   // bytes "\r\nOK\r\n" occur once inside the message and once as the real result.
                   // AT+CMGL has marked the message as read by the time AT+CMGR shows it.
                   card.messages[0] = Message{"+420777", kForgedText, MessageStatus::kReceivedUnread,
                                              "24/05/01,10:15:00+08"};
                 }},

                // --- Identification, for ordinary AT clients -------------------------------------
                {"Identification",
                 {{"AT+CGMI\r", Info("Kestrune") + kOk},
                  {"AT+CGMM\r", Info("KS-100 unit simulator") + kOk},
                  {"AT+CGMR\r", Info("unitsim 1.0") + kOk},
                  {"AT+CGSN\r", Info("490154203237518") + kOk},
                  {"AT+CIMI\r", Info("001010000000001") + kOk},
                  {"AT+CGMI=?\r", kOk},
                  {"ATI\r", Info("Kestrune") + Info("KS-100 unit simulator") +
                                Info("REVISION unitsim 1.0") + kOk},
                  {"AT+CPIN?\r", Info("+CPIN: READY") + kOk},
                  {"AT+CFUN?\r", Info("+CFUN: 1") + kOk},
                  {"AT+CBC\r", Info("+CBC: 0,100") + kOk},
                  {"AT+CSCS=?\r", Info("+CSCS: (\"GSM\",\"IRA\",\"8859-1\")") + kOk},
                  {"AT+CSCS=\"GSM\"\r", kOk},
                  {"AT+CSCS?\r", Info("+CSCS: \"GSM\"") + kOk},
                  {"AT+CSCS=\"UCS2\"\r", kError},
                  {"AT+CMEE?\r", Info("+CMEE: 0") + kOk},
                  {"AT+CNMI=2,1,0,0,0\r", kOk},
                  {"AT+CNMI?\r", Info("+CNMI: 2,1,0,0,0") + kOk},
                  {"AT+CSMS?\r", Info("+CSMS: 0,1,1,1") + kOk},
                  {"ATS3?\r", Info("013") + kOk}}},

                // --- Faults
                // -------------------------------------------------------------------------
                {"ErrorOnTheThirdPhonebookWriteOnly",
                 {{"AT+CPBW=,1,,\"A\"\r", kOk},
                  {"AT+CPBW=,2,,\"B\"\r", kOk},
                  {"AT+CPBW=,3,,\"C\"\r", kError},
                  {"AT+CPBW=,4,,\"D\"\r", kOk},
                  {"AT+CPBR=1,100\r",
                   Info("+CPBR: 1,\"1\",129,\"A\"") + Info("+CPBR: 2,\"2\",129,\"B\"") +
                       Info("+CPBR: 3,\"4\",129,\"D\"") + kOk}},
                 [](ModuleOptions& o, SimCard&) {
                   // The fields are the action, the start of the command line, which match to act
                   // on, and the error code. With 3 the first two writes and the fourth go
                   // through. The refused write takes no location, so "D" lands in location 3.
                   o.faults.push_back({FaultRule::Action::kError, "AT+CPBW", 3, 0});
                 }},
                {"ErrorOnEveryMatchingLineWhateverItsCase",
                 {{"AT+CSQ\r", kError},
                  {"at+csq\r", kError},
                  {"AT+CREG?\r", Info("+CREG: 0,1") + kOk}},
                 [](ModuleOptions& o, SimCard&) {
                   // The third field is 0, so the rule acts on each match. The mixed case of the
                   // rule itself shows that neither side's case counts.
                   o.faults.push_back({FaultRule::Action::kError, "at+CSQ", 0, 0});
                 }},
                {"CmsAndCmeErrorsOnChosenCommands",
                 {{"AT+CMGW=1\r", Info("+CMS ERROR: 322")},
                  {"AT+CPBW=,1,,\"A\"\r", Info("+CME ERROR: 20")},
                  {"AT+CPBR=1,100\r", kOk}},
                 [](ModuleOptions& o, SimCard&) {
                   // The refusal comes in place of the "> " prompt, so the module goes on reading
                   // commands and the next step isn't taken as text.
                   o.faults.push_back({FaultRule::Action::kCmsError, "AT+CMGW", 0, 322});
                   // The code appears although +CMEE is still 0, a setting under which a genuine
                   // phonebook error would read plain ERROR. The refused write stores nothing, as
                   // the read that follows shows.
                   o.faults.push_back({FaultRule::Action::kCmeError, "AT+CPBW", 0, 20});
                 }},
                {"SilenceOnAChosenCommand",
                 {{"AT+CREG?\r", ""},
                  {"AT+CSQ\r", Info("+CSQ: 21,99") + kOk},
                  {"AT+CREG?\r", Info("+CREG: 0,1") + kOk}},
                 [](ModuleOptions& o, SimCard&) {
                   // Only the first match is silent, so the same command is answered normally in
                   // the last step.
                   o.faults.push_back({FaultRule::Action::kSilent, "AT+CREG", 1, 0});
                 }},
                {"SilenceStillEchoes",
                 {{"AT+CREG?\r", "AT+CREG?\r"}},
                 [](ModuleOptions& o, SimCard&) {
                   // With echo left on, the command still comes back and only its answer is
                   // withheld. This is what tells a silent fault from a lost line, which has no
                   // echo either.
                   o.faults.push_back({FaultRule::Action::kSilent, "AT+CREG", 0, 0});
                 },
                 false},
                {"FirstMatchingRuleDecides",
                 {{"AT+CPBW=,1,,\"A\"\r", Info("+CME ERROR: 3")}, {"AT+CPBW=,1,,\"A\"\r", kError}},
                 [](ModuleOptions& o, SimCard&) {
                   // Both rules match the first write, and the one listed first answers it with
                   // code 3. Swapping the two would give ERROR both times.
                   o.faults.push_back({FaultRule::Action::kCmeError, "AT+CPBW", 1, 3});
                   // Gets its turn on the second write, when the rule above has spent its single
                   // match.
                   o.faults.push_back({FaultRule::Action::kError, "AT+CPBW", 0, 0});
                 }},

                // --- Lost lines, resets, doubled results ---------------------------------------
                {"LostLineHasNoEchoNoAnswerAndNoEffect",
                 {{"AT+CPBW=,1,,\"A\"\r\n", ""},
                  {"AT+CPBR=1,100\r\n", "AT+CPBR=1,100\r" + kOk},
                  {"AT+CPBW=,2,,\"B\"\r\n", "AT+CPBW=,2,,\"B\"\r" + kOk},
                  {"AT+CPBR=1,100\r", "AT+CPBR=1,100\r" + Info("+CPBR: 1,\"2\",129,\"B\"") + kOk}},
                 [](ModuleOptions& o, SimCard&) {
                   // The first write leaves no trace: had it been stored, the second number would
                   // be in location 2, but the listing shows it in location 1.
                   o.faults.push_back({FaultRule::Action::kLose, "AT+CPBW", 1, 0});
                 },
                 false},
                {"EchoIsHeldUntilTheLineEndsWhileLinesMayBeLost",
                 {{"A", ""},
                  {"T+C", ""},
                  {"SQX\b", ""},
                  {"\r", "AT+CSQX\b\r" + Info("+CSQ: 21,99") + kOk},
                  {"hello\r", "hello\r"},
                  {"A/", "A/" + Info("+CSQ: 21,99") + kOk}},
                 [](ModuleOptions& o, SimCard&) {
                   // No line of this case matches the rule. Its presence alone makes the module
                   // hold back the echo, since it can't know before the CR whether a line is to be
                   // lost. The held echo then comes out as typed, with the X and the backspace,
                   // while the command that runs is AT+CSQ. A/ needs no CR and is answered at
                   // once.
                   o.faults.push_back({FaultRule::Action::kLose, "AT+CREG", 0, 0});
                 },
                 false},
                {"LostLineIsNotRepeatedAndCountsForNoOtherRule",
                 {{"AT+CSQ\r", Info("+CSQ: 21,99") + kOk},
                  {"AT+CPBW=,1,,\"A\"\r", ""},
                  {"A/", Info("+CSQ: 21,99") + kOk},
                  {"AT+CPBW=,2,,\"B\"\r", kError},
                  {"AT+CPBW=,3,,\"C\"\r", kOk},
                  {"AT+CPBR=1,100\r", Info("+CPBR: 1,\"3\",129,\"C\"") + kOk}},
                 [](ModuleOptions& o, SimCard&) {
                   // Counts only lines that arrive. The first write is lost, so the second is the
                   // first match here and gets ERROR, and the third is stored in location 1.
                   o.faults.push_back({FaultRule::Action::kError, "AT+CPBW", 1, 0});
                   // Listed last, yet it is applied before the rule above. The lost line isn't
                   // remembered as the last command either: A/ repeats AT+CSQ.
                   o.faults.push_back({FaultRule::Action::kLose, "AT+CPBW", 1, 0});
                 }},
                {"OverlongLineIsEchoedAndRefusedEvenWhileLinesMayBeLost",
                 {{"AT" + std::string(600, 'E') + "\r", "AT" + std::string(600, 'E') + "\r" + kError},
                  {"AT\r", ""}},
                 [](ModuleOptions& o, SimCard&) { o.lose_rate = 1; },
                 false},
                // Its echo could not be held so long; the line is lost all the same.
                {"LineWithAnEchoTooLongToHoldIsStillLost",
                 {{"AT+CPBW=,1,,\"A\"" + Repeat("x\b", 600) + "\r",
                   "AT+CPBW=,1,,\"A\"" + Repeat("x\b", 600) + "\r"},
                  {"AT+CPBR=1,100\r", "AT+CPBR=1,100\r" + kOk}},
                 [](ModuleOptions& o, SimCard&) {
                   // The 1200 extra bytes cancel each other out, leaving a command of ordinary
                   // length with a very long echo. The echo therefore gets through, yet the write
                   // has no effect, as the empty listing proves.
                   o.faults.push_back({FaultRule::Action::kLose, "AT+CPBW", 0, 0});
                 },
                 false},
                {"EveryLineLostAtRateOne",
                 {{"AT+CPBW=,1,,\"A\"\r", ""},
                  {"ATE0\r", ""},
                  {"AT\r", ""},
                  {"A/", "A/" + kError},
                  {"AT+CPBR=1,100\r\n", ""}},
                 [](ModuleOptions& o, SimCard&) { o.lose_rate = 1; },
                 false},
                {"ResetOnALineTurnsEchoOnAndRestoresTheSettingsThenRunsIt",
                 {{"AT+CMEE=1\r", kOk},
                  {"ATV0\r", "0\r"},
                  {"AT+CPBR=0,1\r", "AT+CPBR=0,1\r" + kError},
                  {"AT+CPBR=2\r", "AT+CPBR=2\r" + Info("+CPBR: 2,\"112\",129,\"MASTER2\"") + kOk},
                  {"AT+CMEE?\r", "AT+CMEE?\r" + Info("+CMEE: 0") + kOk}},
                 [](ModuleOptions& o, SimCard& card) {
                   // Location 2 of this card is read after the reset, to show that the SIM
                   // contents survive it.
                   card = DemoSimCard();
                   // The reset takes effect before the matching line is echoed or run. So
                   // AT+CPBR=0,1 comes back with its echo in spite of ATE0, in words in spite of
                   // ATV0, and as plain ERROR in spite of AT+CMEE=1.
                   o.faults.push_back({FaultRule::Action::kReset, "AT+CPBR", 1, 0});
                 }},
                {"EveryFinalResultDoubledAtRateOne",
                 {{"ATE0\r", "ATE0\r" + kOk + kOk},
                  {"AT\r", kOk + kOk},
                  {"AT+CSQ\r", Info("+CSQ: 21,99") + kOk + kOk},
                  {"AT+FOO\r", kError + kError},
                  {"AT+CMEE=1\r", kOk + kOk},
                  {"AT+CPBR=0\r", Info("+CME ERROR: 21") + Info("+CME ERROR: 21")},
                  {"AT+CMGD=99\r", Info("+CMS ERROR: 321") + Info("+CMS ERROR: 321")},
                  {"AT+CMGW=1\r", "\r\n> "},
                  {"x\x1a", Info("+CMGW: 1") + kOk + kOk},
                  {"ATV0\r", "0\r0\r"},
                  {"ATQ1\r", ""},
                  {"AT\r", ""}},
                 [](ModuleOptions& o, SimCard&) { o.double_rate = 1; },
                 false},
                {"RefusedResultsAreDoubledToo",
                 {{"ATE0\r", "ATE0\r" + kOk + kOk},
                  {"AT+CPBW=1\r", Info("+CME ERROR: 20") + Info("+CME ERROR: 20")}},
                 [](ModuleOptions& o, SimCard&) {
                   // At rate 1 the answer to ATE0 is doubled as well, so the row sends that
                   // command itself and expects two results.
                   o.double_rate = 1;
                   // A result made by a rule passes through the same doubling as one the module
                   // finds itself, with its code kept in both copies.
                   o.faults.push_back({FaultRule::Action::kCmeError, "AT+CPBW", 0, 20});
                 },
                 false},

                // --- International numbers ----------------------------------------------------
                {"PhonebookTypeOfAWrittenNumber",
                 {{"AT+CPBW=,\"420601\",145,\"A\"\r", kOk},
                  {"AT+CPBW=,\"+420602\",145,\"B\"\r", kOk},
                  {"AT+CPBW=,420603,145,\"C\"\r", kOk},
                  {"AT+CPBW=,\"+420604\",129,\"D\"\r", kOk},
                  {"AT+CPBW=,\"605\",129,\"E\"\r", kOk},
                  {"AT+CPBW=,\"606\",161,\"F\"\r", kOk},
                  {"AT+CPBR=1,100\r", Info("+CPBR: 1,\"+420601\",145,\"A\"") +
                                          Info("+CPBR: 2,\"+420602\",145,\"B\"") +
                                          Info("+CPBR: 3,\"+420603\",145,\"C\"") +
                                          Info("+CPBR: 4,\"+420604\",145,\"D\"") +
                                          Info("+CPBR: 5,\"605\",129,\"E\"") +
                                          Info("+CPBR: 6,\"606\",129,\"F\"") + kOk}}},
                {"PhonebookWithoutPlusGivesTheInternationalType",
                 {{"AT+CPBR=1,2\r", Info("+CPBR: 1,\"420601234567\",145,\"MASTER1\"") +
                                        Info("+CPBR: 2,\"112\",129,\"MASTER2\"") + kOk},
                  {"AT+CPBF=\"TEST1\"\r", Info("+CPBF: 4,\"420603456789\",145,\"TEST1\"") + kOk},
                  // What a client reads, it writes back: international again.
                  {"AT+CPBW=8,\"420603456789\",145,\"TEST8\"\r", kOk},
                  {"AT+CPBW=,\"+420609\",,\"TEST7\"\r", kOk},
                  {"AT+CPBR=8,9\r", Info("+CPBR: 8,\"420603456789\",145,\"TEST8\"") +
                                        Info("+CPBR: 9,\"420609\",145,\"TEST7\"") + kOk}},
                 [](ModuleOptions& o, SimCard& card) {
                   // Supplies numbers with and without a plus: "+420601234567" in location 1 and
                   // "112" in location 2. Locations 1 to 7 are taken, so once the test writes
                   // location 8 the next free one is 9.
                   card = DemoSimCard();
                   // Drops the plus when a number is read but keeps its type: "+420601234567" is
                   // listed as "420601234567",145, while "112" stays at 129. The type is thus the
                   // only sign that a number is international, and writing it back with 145 keeps
                   // that.
                   o.phonebook_without_plus = true;
                 }},

                // --- Unsolicited lines in a listing -------------------------------------------
                {"RingBetweenListedMessagesAndBeforeTheOk",
                 {{"AT+CMGL=ALL\r",
                   Info("+CMGL: 1,\"STO UNSENT\",\"+420601234567\",,") + " Credit check\r\n" +
                       Info("RING") + Info("+CMGL: 2,\"STO UNSENT\",\"+420602345678\",,") +
                       " Lift1 stopped\r\n" + Info("RING") +
                       Info("+CMGL: 4,\"STO UNSENT\",\"+420603456789\",,") + " Input1 alarm\r\n" +
                       Info("RING") + kOk},
                  {"AT+CMGR=2\r",
                   Info("+CMGR: \"STO UNSENT\",\"+420602345678\",") + " Lift1 stopped\r\n" + kOk},
                  {"AT+CMGD=1,4\r", kOk},
                  {"AT+CMGL=ALL\r", kOk}},
                 [](ModuleOptions& o, SimCard& card) {
                   // Its three messages call for three RING lines. Once they are deleted, the last
                   // listing has none, so the line follows messages and not the command.
                   card = DemoSimCard();
                   // Comes after each listed message, the last included, and so also just before
                   // the OK. AT+CMGR, which reads a single message, doesn't add it.
                   o.listing_unsolicited = "RING";
                 }},
                {"UnsolicitedLineInANumericListing",
                 {{"ATV0\r", "0\r"},
                  {"AT+CMGL=ALL\r", "+CMGL: 1,\"STO UNSENT\",\"1\",,\r\nout\r\n+CSQ: 5,99\r\n0\r"}},
                 [](ModuleOptions& o, SimCard& card) {
                   // The text "out" is followed directly by the unsolicited line, so a client has
                   // to tell the two apart by content.
                   card.messages[0] = Message{"1", "out", MessageStatus::kStoredUnsent, ""};
                   // After ATV0 this line loses its leading CR LF just as the header line does,
                   // and the final result shrinks to "0\r".
                   o.listing_unsolicited = "+CSQ: 5,99";
                 }},

                // --- Identity and the start at the prompt ----------------------------------
                {"IdentityOptions",
                 {{"AT+CGMI\r", Info("ACME LTE Router") + kOk},
                  {"AT+GMI\r", Info("ACME LTE Router") + kOk},
                  {"ATI\r", Info("ACME LTE Router") + Info("KS-100 unit simulator") +
                                Info("REVISION unitsim 1.0") + kOk},
                  {"AT+CIMI\r", Info("230019876543210") + kOk},
                  {"AT+CCID\r", Info("+CCID: 8942001234567890123") + kOk},
                  {"AT+CCID?\r", Info("+CCID: 8942001234567890123") + kOk},
                  {"AT^SCID\r", Info("^SCID: 8942001234567890123") + kOk}},
                 [](ModuleOptions& o, SimCard&) {
                   // Replaces the manufacturer in +CGMI, in +GMI and in the first line of ATI; the
                   // model and revision lines of ATI stay as they are.
                   o.manufacturer = "ACME LTE Router";
                   o.imsi = "230019876543210";
                   // One number under two names: +CCID and +CCID? answer with the prefix +CCID,
                   // and ^SCID with its own.
                   o.iccid = "8942001234567890123";
                 }},
                {"IdentityDefaultsAndForms",
                 {{"AT+CCID\r", Info("+CCID: 89001010000000000018") + kOk},
                  {"AT^SCID\r", Info("^SCID: 89001010000000000018") + kOk},
                  {"AT+CCID=?\r", kOk},
                  {"AT^SCID=?\r", kOk},
                  {"AT+CCID=1\r", kError},
                  {"AT^SCID?\r", kError},
                  {"AT+CGMI?\r", kError},
                  {"AT+CIMI\r", Info("001010000000001") + kOk}}},
                {"StartAtThePromptEscapeCancels",
                 {{"ATE\r\n", "ATE\r\n"},
                  {"AT+CMGL=ALL\r", "AT+CMGL=ALL\r"},
                  {"\x1b", kOk},
                  {"AT+CMGL=ALL\r", "AT+CMGL=ALL\r" + kOk},
                  {"ATE0\r", "ATE0\r" + kOk}},
                 [](ModuleOptions& o, SimCard&) { o.start_at_prompt = true; },
                 false},
                {"StartAtThePromptByte26StoresTheText",
                 {{"left over\x1a", "left over" + Info("+CMGW: 3") + kOk},
                  {"AT+CMGR=3\r", "AT+CMGR=3\r" + Info("+CMGR: \"STO UNSENT\",\"\",") +
                                      "left over\r\n" + kOk}},
                 [](ModuleOptions& o, SimCard& card) {
                   // Messages 1, 2 and 4 are taken, so the text left over at the prompt is stored
                   // as number 3.
                   card = DemoSimCard();
                   // The module begins in the middle of text entry, so the first bytes are message
                   // text and not a command. No AT+CMGW gave an address, hence the empty one in
                   // the answer to AT+CMGR.
                   o.start_at_prompt = true;
                 },
                 false},
};

// Holds no state of its own; it only gives the test its parameter. Each row gets a fresh module
// and card, so the rows may run alone or in any order.
class UnitsimModuleExchange : public ::testing::TestWithParam<ModuleCase> {};

// Plays one row: prepare the options and the card, build the module, turn echo off unless the row
// wants it, then feed the steps and compare each reply byte for byte.
TEST_P(UnitsimModuleExchange, AnswersAsTheUnitDoes) {
  const ModuleCase& c = GetParam();
  ModuleOptions options;
  SimCard card;
  // Has to come before the module is built, which takes its options and card in the constructor.
  // Calling an empty std::function would throw, hence the check.
  if (c.setup) c.setup(options, card);
  Module module(options, card);
  if (c.echo_off) {
    // The command itself is still echoed, as echo is on until it has run. This is an ASSERT
    // because with echo still on the steps would fail one after another for the same reason.
    ASSERT_EQ(module.FeedText("ATE0\r"), "ATE0\r" + kOk);
  }
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    // EXPECT lets the remaining steps run after a mismatch. As they share one module, the first
    // step reported is the one to look at; later ones may only be its consequence. Steps are
    // numbered from 1 in the message.
    EXPECT_EQ(module.FeedText(c.steps[i].in), c.steps[i].out) << "step " << i + 1;
  }
}

// Copies the table into the suite and names each test after its row, so that a single row can be
// picked with a filter.
INSTANTIATE_TEST_SUITE_P(Table, UnitsimModuleExchange, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// --- Beyond the table --------------------------------------------------------------

TEST(UnitsimModule, EchoAndAnswerAreSeparateChunks) {
  // Built from the defaults: echo on, no faults and an empty SIM.
  Module module;
  const auto chunks = module.Feed("AT+CSQ\r\n");
  // Must stop the test on a mismatch, since both chunks are indexed below.
  ASSERT_EQ(chunks.size(), 2u);
  // The echo ends with the CR; the LF that was sent isn't echoed. The outer parentheses keep the
  // macro from splitting the braced list at its comma.
  EXPECT_EQ(chunks[0], (Module::Chunk{Module::ChunkKind::kEcho, "AT+CSQ\r"}));
  // The information line and the final result travel together in one chunk.
  EXPECT_EQ(chunks[1],
            (Module::Chunk{Module::ChunkKind::kAnswer, "\r\n+CSQ: 21,99\r\n\r\nOK\r\n"}));
}

// The version lets a caller see whether the SIM has changed without comparing it, so it must stay
// put for commands that answer OK but alter nothing.
TEST(UnitsimModule, SimVersionCountsChangesOnly) {
  Module module({}, DemoSimCard());
  module.FeedText("ATE0\r");
  // Taken as the base for the comparisons below, so the test doesn't depend on the number a new
  // module starts with.
  const auto start = module.sim_version();
  // Four command lines in one call. Location 50 and message 3 are free on the demo card, so both
  // deletions succeed with nothing to remove.
  module.FeedText("AT+CPBR=1,100\rAT+CMGL=ALL\rAT+CPBW=50\rAT+CMGD=3\r");
  EXPECT_EQ(module.sim_version(), start) << "reads and deletions of free places change nothing";
  module.FeedText("AT+CPBW=,1,,\"A\"\r");
  EXPECT_EQ(module.sim_version(), start + 1);
  // Command and text arrive together: the CR opens the prompt, "x" is the text and \x1a stores it.
  // The two stages count as one change.
  module.FeedText("AT+CMGW=1\rx\x1a");
  EXPECT_EQ(module.sim_version(), start + 2);
  // Clears eight entries, the seven of the demo card and the one just written, yet raises the
  // version by one.
  module.FeedText("AT^SPBD=SM\r");
  EXPECT_EQ(module.sim_version(), start + 3);
  EXPECT_EQ(module.sim().UsedPhonebookLocations(), 0);
  // Message 3, written above, sits at index 2. It is still there after the purge, which empties
  // the phonebook alone.
  EXPECT_EQ(module.sim().messages[2]->address, "1");
}

// The time is passed in by the caller, so the test steps through the periods without sleeping.
TEST(UnitsimModule, UnsolicitedSignalLinesComeEveryPeriod) {
  ModuleOptions options;
  options.csq_every = std::chrono::seconds(10);
  options.signal = 17;
  Module module(options);
  const Clock::time_point t0{};
  // The first call yields nothing; it starts the period, and the first line falls due 10 seconds
  // later.
  EXPECT_EQ(module.Unsolicited(t0), "");
  EXPECT_EQ(module.NextUnsolicited(), t0 + std::chrono::seconds(10));
  // One millisecond too early, which pins the limit: the line is due exactly at 10 seconds and not
  // before.
  EXPECT_EQ(module.Unsolicited(t0 + std::chrono::milliseconds(9999)), "");
  EXPECT_EQ(module.Unsolicited(t0 + std::chrono::seconds(10)), "\r\n+CSQ: 17,99\r\n");
  EXPECT_EQ(module.Unsolicited(t0 + std::chrono::seconds(11)), "");
  // The next line is due 10 seconds after the previous due time. The call made at 11 seconds
  // returned nothing and hasn't moved it to 21.
  EXPECT_EQ(module.NextUnsolicited(), t0 + std::chrono::seconds(20));
}

TEST(UnitsimModule, UnsolicitedLinesWaitWhileTextIsTyped) {
  ModuleOptions options;
  options.csq_every = std::chrono::seconds(1);
  Module module(options);
  const Clock::time_point t0{};
  // Starts the period of one second, so that a line is long overdue when the test asks for it at 5
  // seconds.
  module.Unsolicited(t0);
  // The second command shows no echo because the first has already turned it off, and the reply
  // ends at the prompt with the module waiting for text.
  ASSERT_EQ(module.FeedText("ATE0\rAT+CMGW=1\r"), "ATE0\r\r\nOK\r\n\r\n> ");
  EXPECT_EQ(module.Unsolicited(t0 + std::chrono::seconds(5)), "");
  // While text is being entered there is no due time to report, even though a line is overdue.
  EXPECT_EQ(module.NextUnsolicited(), std::nullopt);
  ASSERT_EQ(module.FeedText("x\x1a"), "\r\n+CMGW: 1\r\n\r\nOK\r\n");
  // Text entry is over, so the overdue line is released. Five periods have gone by, but the call
  // returns one line and not five.
  EXPECT_EQ(module.Unsolicited(t0 + std::chrono::seconds(5)), "\r\n+CSQ: 21,99\r\n");
}

// A line being typed is a line on the wire (its echo): an unsolicited line
// waits until it has ended, so that it never cuts it.
TEST(UnitsimModule, UnsolicitedLinesWaitWhileACommandLineIsTyped) {
  ModuleOptions options;
  options.csq_every = std::chrono::seconds(1);
  Module module(options);
  const Clock::time_point t0{};
  module.Unsolicited(t0);
  // No CR yet, so the echo is out and the command is still open.
  ASSERT_EQ(module.FeedText("AT+CS"), "AT+CS");
  EXPECT_EQ(module.Unsolicited(t0 + std::chrono::seconds(5)), "");
  EXPECT_EQ(module.NextUnsolicited(), std::nullopt);
  // The rest of the line completes AT+CSQ. Its reply stays whole, and the overdue line isn't mixed
  // into it but waits for the next call.
  ASSERT_EQ(module.FeedText("Q\r\n"), "Q\r\r\n+CSQ: 21,99\r\n\r\nOK\r\n");
  // The same text as the answer to AT+CSQ but without an OK, which is how the two differ on the
  // wire.
  EXPECT_EQ(module.Unsolicited(t0 + std::chrono::seconds(5)), "\r\n+CSQ: 21,99\r\n");
}

// Collects the events a module reports, in order, so that a test can compare the whole list at
// once.
struct FaultRecorder {
  std::vector<FaultEvent> events;
  void Listen(Module& module) {
    // The listener holds a pointer to this recorder, so the recorder must not be moved or
    // destroyed while the module can still report a fault.
    module.set_fault_listener([this](const FaultEvent& e) { events.push_back(e); });
  }
};

// The first part raises each kind of rule once and checks what is reported; the second does the
// same for doubled results, which come from a rate and not from a rule.
TEST(UnitsimModule, EveryInjectedFaultIsReported) {
  using K = FaultEvent::Kind;
  ModuleOptions options;
  // Two rules cover AT+CPBW. The first write is lost, and the next one falls to the kError rule
  // below.
  options.faults = {{FaultRule::Action::kLose, "AT+CPBW", 1, 0},
                    {FaultRule::Action::kSilent, "AT+CREG", 0, 0},
                    {FaultRule::Action::kError, "AT+CPBW", 0, 0},
                    {FaultRule::Action::kCmeError, "AT+CPBR", 0, 21},
                    {FaultRule::Action::kCmsError, "AT+CMGD", 0, 321},
                    {FaultRule::Action::kReset, "ATI", 0, 0}};
  Module module(options);
  FaultRecorder recorder;
  recorder.Listen(module);
  // ATE0 and AT+CSQ match no rule and must leave no event. The lower-case command and the one with
  // leading blanks show in what form a line is reported.
  module.FeedText(
      "ATE0\rAT+CPBW=1\rat+creg?\r  AT+CPBW=2\rAT+CPBR=1\rAT+CMGD=1\rATI\rAT+CSQ\r");
  // A reset from outside is reported as well, but with an empty line, as no command caused it.
  module.Reset();
  // An event carries its kind, the command line and the result sent. Leading blanks are gone while
  // the typed case is kept, and the result comes without its CR LF framing. Lost, silent and reset
  // events have no result.
  EXPECT_EQ(recorder.events,
            (std::vector<FaultEvent>{{K::kLost, "AT+CPBW=1", ""},
                                     {K::kSilent, "at+creg?", ""},
                                     {K::kRefused, "AT+CPBW=2", "ERROR"},
                                     {K::kRefused, "AT+CPBR=1", "+CME ERROR: 21"},
                                     {K::kRefused, "AT+CMGD=1", "+CMS ERROR: 321"},
                                     {K::kReset, "ATI", ""},
                                     {K::kReset, "", ""}}));

  ModuleOptions doubling;
  doubling.double_rate = 1;
  Module twice(doubling);
  FaultRecorder doubled;
  doubled.Listen(twice);
  twice.FeedText("ATE0\rAT+FOO\rAT+CMGW=1\rx\x1a");
  // The doubled OK after the message text is reported under AT+CMGW=1, the line that opened the
  // prompt, and not under the text "x". The prompt itself isn't doubled.
  EXPECT_EQ(doubled.events, (std::vector<FaultEvent>{{K::kDoubled, "ATE0", "OK"},
                                                     {K::kDoubled, "AT+FOO", "ERROR"},
                                                     {K::kDoubled, "AT+CMGW=1", "OK"}}));
}

// The log has one event per line with tabs between the fields, so a tab or control byte inside a
// command has to be escaped or it would break the format.
TEST(UnitsimModule, FaultLogLinesStayOneLine) {
  using K = FaultEvent::Kind;
  // Each row pairs an event with its exact log line: kind, tab, command, then a tab and the result
  // if there is one. A reset without a command still has its tab.
  const struct {
    FaultEvent event;
    std::string line;
  } cases[] = {
      {{K::kLost, "AT+CPBW=,112,,\"MASTER1\"", ""}, "lost\tAT+CPBW=,112,,\"MASTER1\"\n"},
      {{K::kSilent, "AT+CREG?", ""}, "silent\tAT+CREG?\n"},
      {{K::kRefused, "AT+CPBW=1", "+CME ERROR: 20"}, "refused\tAT+CPBW=1\t+CME ERROR: 20\n"},
      {{K::kDoubled, "AT", "OK"}, "doubled\tAT\tOK\n"},
      {{K::kReset, "", ""}, "reset\t\n"},
      {{K::kLost, "AT\t+CSQ\x1b\\x\x7f", ""}, "lost\tAT\\x09+CSQ\\x1B\\\\x\\x7F\n"},
      {{K::kLost, "AT+CPBW=,1,,\"\xc3\xa9\"", ""}, "lost\tAT+CPBW=,1,,\"\xc3\xa9\"\n"},
  };
  // Control bytes become \x and two upper-case hex digits, so a tab turns into \x09 and byte 0x7F
  // into \x7F. A backslash is doubled, which keeps a typed \x apart from an escape. Bytes from
  // 0x80 up pass unchanged, so UTF-8 text stays readable.
  for (const auto& c : cases) EXPECT_EQ(FaultLogLine(c.event), c.line);
}

// Drawn faults come from the seed: the same seed replays a run exactly,
// another seed draws otherwise.
TEST(UnitsimModule, DrawnFaultsReplayFromTheSeed) {
  // Plays 200 identical commands on a new module and returns the whole output with the counts of
  // lost and doubled lines. Nothing but the seed differs between runs.
  auto run = [](std::uint32_t seed) {
    ModuleOptions options;
    options.lose_rate = 0.5;
    options.double_rate = 0.5;
    options.seed = seed;
    Module module(options);
    FaultRecorder recorder;
    recorder.Listen(module);
    std::string out;
    // Echo is left on, so a lost line adds nothing at all to the output, and the string records
    // which lines were lost and which doubled.
    for (int i = 0; i < 200; ++i) out += module.FeedText("AT+CSQ\r");
    int lost = 0, doubled = 0;
    for (const FaultEvent& e : recorder.events) {
      // The comparison yields 0 or 1, so adding it counts the matching events.
      lost += e.kind == FaultEvent::Kind::kLost;
      doubled += e.kind == FaultEvent::Kind::kDoubled;
    }
    return std::make_tuple(out, lost, doubled);
  };
  // With the seed fixed, the bounds below give the same verdict on each run, although the faults
  // are drawn.
  const auto [out, lost, doubled] = run(7);
  EXPECT_GT(lost, 0);
  EXPECT_LT(lost, 200);
  EXPECT_GT(doubled, 0);
  // A lost line has no result to double, so at most 200 - lost lines can be doubled. Staying below
  // that shows that some answers came through undisturbed.
  EXPECT_LT(doubled, 200 - lost);
  EXPECT_EQ(std::get<0>(run(7)), out);
  EXPECT_NE(std::get<0>(run(8)), out);
}

// kill -USR1: the module comes back as at power-on, whatever it was doing;
// the SIM is kept.
TEST(UnitsimModule, ResetForgetsWhatWasBeingTypedAndKeepsTheSim) {
  Module module({}, DemoSimCard());
  // ATV0 already answers in the numeric form it selects, so the string ends in "0\r" and not in a
  // framed OK.
  ASSERT_EQ(module.FeedText("ATE0\rATV0\r"), "ATE0\r\r\nOK\r\n0\r");
  // No CR, so the deletion of location 1 is typed but not run.
  module.FeedText("AT+CPBW=1");
  module.Reset();
  EXPECT_TRUE(module.echo());
  // A CR on an empty line is echoed and gets no answer. Had the half line survived, this CR would
  // have run the deletion and brought an OK.
  EXPECT_EQ(module.FeedText("\r"), "\r") << "the half line is gone";
  // A/ works without a CR. Its ERROR comes in words, which also shows that the reset has undone
  // ATV0.
  EXPECT_EQ(module.FeedText("A/"), "A/\r\nERROR\r\n") << "no last line after power-on";
  EXPECT_EQ(module.FeedText("AT\r"), "AT\r\r\nOK\r\n");

  module.FeedText("AT+CMGW=1\rhalf a text");
  // Makes sure the module really is in text entry; otherwise the reset below would prove nothing
  // about it.
  ASSERT_TRUE(module.entering_text());
  module.Reset();
  EXPECT_FALSE(module.entering_text());
  // Outside text entry the byte is merely echoed. If the text had survived the reset, it would now
  // be stored and answered with +CMGW.
  EXPECT_EQ(module.FeedText("\x1a"), "\x1a") << "byte 26 is no command";
  // Message 3 is missing from the list, so the half-typed text wasn't stored.
  EXPECT_EQ(module.FeedText("AT+CMGL=ALL\r"),
            "AT+CMGL=ALL\r" + Info("+CMGL: 1,\"STO UNSENT\",\"+420601234567\",,") +
                " Credit check\r\n" + Info("+CMGL: 2,\"STO UNSENT\",\"+420602345678\",,") +
                " Lift1 stopped\r\n" + Info("+CMGL: 4,\"STO UNSENT\",\"+420603456789\",,") +
                " Input1 alarm\r\n" + kOk);
  // Compares the whole card: neither the unfinished deletion nor the unfinished message has
  // touched it.
  EXPECT_EQ(module.sim(), DemoSimCard());
}

// By default no period is set, so even an hour passes without a line and there is no next due
// time.
TEST(UnitsimModule, NoUnsolicitedLinesUnlessAsked) {
  Module module;
  EXPECT_EQ(module.Unsolicited(Clock::time_point{}), "");
  EXPECT_EQ(module.Unsolicited(Clock::time_point{} + std::chrono::hours(1)), "");
  EXPECT_EQ(module.NextUnsolicited(), std::nullopt);
}

// Noise after each answer must never be read as an answer: no CR (it cannot
// end a line by itself) and nothing printable (it cannot spell "OK").
TEST(UnitsimModule, GarbageNeverFormsAnAnswer) {
  ModuleOptions options;
  options.garbage = true;
  options.seed = 4711;
  Module module(options);
  std::string noise_seen;
  // Runs in step with `answers`: commands[i] must be met by answers[i]. The loop refers to
  // positions 0 and 4 by number, so inserting a command means adjusting those checks too.
  const std::string commands[] = {"ATE0\r",   "AT+CSQ\r",    "AT+CPBR=1,100\r",
                                  "AT+FOO\r", "AT+CMGW=1\r", "x\x1a"};
  const std::string answers[] = {"ATE0\r\r\nOK\r\n", "\r\n+CSQ: 21,99\r\n\r\nOK\r\n",
                                 "\r\nOK\r\n",       "\r\nERROR\r\n",
                                 "\r\n> ",           "\r\n+CMGW: 1\r\n\r\nOK\r\n"};
  for (int round = 0; round < 50; ++round) {
    for (std::size_t i = 0; i < std::size(commands); ++i) {
      // ATE0 runs in the first round only. Its expected answer contains its echo, which would no
      // longer come once echo is off.
      if (round > 0 && i == 0) continue;
      // Frees message 1 before each write, so that the answer is "+CMGW: 1" in every round and the
      // storage doesn't fill up. Its own reply isn't checked.
      if (i == 4) module.FeedText("AT+CMGD=1\r");
      const std::string out = module.FeedText(commands[i]);
      // Noise may only follow the answer, never come before it or inside it. If the reply is too
      // short, this stops the test before the substr below would throw for a start beyond the end.
      ASSERT_EQ(out.substr(0, answers[i].size()), answers[i]) << "round " << round;
      const std::string noise = out.substr(answers[i].size());
      // At position 4 the reply is the "> " prompt, the one reply here that must end clean. The
      // others need at least one byte of noise.
      if (i == 4) {
        EXPECT_EQ(noise, "") << "no noise after the prompt";
        continue;
      }
      ASSERT_FALSE(noise.empty());
      for (char ch : noise) {
        // Plain char may be signed, and then bytes from 128 up would compare as negative numbers
        // and pass as control bytes.
        const auto byte = static_cast<unsigned char>(ch);
        ASSERT_NE(byte, '\r');
        ASSERT_TRUE(byte < 32 || byte >= 128) << "printable noise byte " << int(byte);
      }
      noise_seen += noise;
    }
  }
  // The first round has five answers with noise and the other 49 have four each, which makes 201,
  // with one byte or more apiece.
  EXPECT_GT(noise_seen.size(), 200u);
}

TEST(UnitsimModule, GarbageIsReproducibleFromItsSeed) {
  ModuleOptions options;
  options.garbage = true;
  options.seed = 99;
  // Two modules built from the same options, each drawing its own noise. If they shared a
  // generator, feeding one would shift the noise of the other and the replies would differ.
  Module a(options), b(options);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.FeedText("AT\r"), b.FeedText("AT\r"));
}

// Every fault option on the commands that change the SIM: the chosen answer
// (or none), no prompt, and the SIM as it was.
TEST(UnitsimModule, FaultsOnTheSimCommandsLeaveTheSimAlone) {
  // Each row is an action, its error code and the exact reply. The code is 0 where the action
  // sends none.
  const struct {
    FaultRule::Action action;
    int code;
    std::string answer;
  } faults[] = {
      {FaultRule::Action::kError, 0, kError},
      {FaultRule::Action::kCmeError, 100, Info("+CME ERROR: 100")},
      {FaultRule::Action::kCmsError, 500, Info("+CMS ERROR: 500")},
      {FaultRule::Action::kSilent, 0, ""},
  };
  // A deletion, a message write and a phonebook write, each of which would change the demo card if
  // it were carried out.
  const std::string commands[] = {"AT+CMGD=1", "AT+CMGW=\"+420601\"",
                                  "AT+CPBW=1,\"112\",129,\"X\""};
  for (const auto& fault : faults) {
    for (const std::string& command : commands) {
      SCOPED_TRACE(command + " answered " + fault.answer);
      ModuleOptions options;
      // The first seven characters are the bare command name, such as "AT+CMGD", so the rule
      // matches whatever the parameters are. The 0 applies it to each match.
      options.faults.push_back({fault.action, command.substr(0, 7), 0, fault.code});
      Module module(options, DemoSimCard());
      module.FeedText("ATE0\r");
      // Taken after ATE0 and before the faulty command, so that any change in between shows.
      const auto version = module.sim_version();
      EXPECT_EQ(module.FeedText(command + "\r\n"), fault.answer);
      EXPECT_FALSE(module.entering_text());
      // The refused or silent AT+CMGW hasn't opened text entry, so these bytes are read as the
      // start of a command line. Without a CR it stays open and unanswered.
      EXPECT_EQ(module.FeedText(" text\x1a"), "") << "no text is taken without a prompt";
      // Ends the line begun by the stray text. What stands before the prefix is skipped, so the
      // module answers as to a plain AT.
      EXPECT_EQ(module.FeedText("AT\r"), kOk);
      EXPECT_EQ(module.sim(), DemoSimCard());
      // Checked beside the contents, because a change that was made and then undone would leave
      // the card equal but the version raised.
      EXPECT_EQ(module.sim_version(), version);
    }
  }
}

TEST(UnitsimModule, HundredWritesFillThePhonebookInOrder) {
  Module module;
  // Turns on numeric error codes, so that the refusal at the end shows code 20 and not just ERROR.
  module.FeedText("ATE0\rAT+CMEE=1\r");
  for (int i = 1; i <= kPhonebookSize; ++i) {
    // No location is given, so write i should land in location i. Using i as the number too makes
    // the order visible when the book is read back.
    ASSERT_EQ(module.FeedText("AT+CPBW=," + std::to_string(i) + ",,\"N\"\r"), "\r\nOK\r\n");
  }
  EXPECT_EQ(module.FeedText("AT+CPBW=,1,,\"N\"\r"), "\r\n+CME ERROR: 20\r\n");
  // Location 100 holds the number "100", so the last write went to the last location.
  EXPECT_THAT(module.FeedText("AT+CPBR=100\r"), HasSubstr("+CPBR: 100,\"100\",129,\"N\""));
}

// A SIM of 250 locations: its test form says so, a write goes on past 100,
// a read of 1 to 100 does not see what lies beyond, and the purge empties
// it all.
TEST(UnitsimModule, ALargerPhonebookKeepsEntriesBeyondLocation100) {
  ModuleOptions options;
  // Raises the upper limit from 100 to 250 in the ranges the module reports and accepts.
  options.phonebook_size = 250;
  SimCard card;
  // Fills locations 1 to 100 only, which leaves 101 as the first free one.
  for (int i = 0; i < kPhonebookSize; ++i) card.phonebook[i] = PhonebookEntry{"1", "X"};
  // Index 199 is location 200, well beyond the range that a client asking for 1 to 100 would read.
  card.phonebook[199] = PhonebookEntry{"+420601", "MASTER9"};
  Module module(options, card);
  module.FeedText("ATE0\rAT+CMEE=1\r");
  EXPECT_EQ(module.FeedText("AT+CPBR=?\r"), "\r\n+CPBR: (1-250),20,14\r\n\r\nOK\r\n");
  EXPECT_EQ(module.FeedText("AT+CPBW=,112,,\"N\"\r"), kOk);
  // The write went to index 100, which is location 101; a phonebook of the default size would have
  // answered that it was full.
  EXPECT_EQ(module.sim().phonebook[100], (PhonebookEntry{"112", "N"}));
  EXPECT_THAT(module.FeedText("AT+CPBR=1,100\r"), Not(HasSubstr("MASTER9")));
  // The free locations between 101 and 200 are passed over in silence, as in any read of a range.
  EXPECT_EQ(module.FeedText("AT+CPBR=101,250\r"),
            "\r\n+CPBR: 101,\"112\",129,\"N\"\r\n"
            "\r\n+CPBR: 200,\"+420601\",145,\"MASTER9\"\r\n" + kOk);
  EXPECT_EQ(module.FeedText("AT+CPBR=251\r"), "\r\n+CME ERROR: 21\r\n");
  EXPECT_EQ(module.FeedText("AT^SPBD=SM\r"), kOk);
  // The count covers location 200 as well, so the purge isn't limited to the first hundred.
  EXPECT_EQ(module.sim().UsedPhonebookLocations(), 0);
}

TEST(UnitsimModule, ThirtyWritesFillTheMessageStorage) {
  Module module;
  module.FeedText("ATE0\r");
  // Indexes are given out from 1 upwards without gaps, so message i must be answered with "+CMGW:
  // i".
  for (int i = 1; i <= kMessageSlots; ++i) {
    ASSERT_EQ(module.FeedText("AT+CMGW=1\r"), "\r\n> ");
    ASSERT_EQ(module.FeedText("t\x1a"), "\r\n+CMGW: " + std::to_string(i) + "\r\n\r\nOK\r\n");
  }
  // With the storage full the refusal comes at once, in place of the prompt, so a client never
  // gets to type a text that couldn't be kept.
  EXPECT_EQ(module.FeedText("AT+CMGW=1\r"), "\r\n+CMS ERROR: 322\r\n");
  // The module must still be reading commands here; otherwise the next command would be swallowed
  // as message text.
  EXPECT_FALSE(module.entering_text());
}

}  // namespace
}  // namespace vardolin::unitsim
