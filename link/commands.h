#pragma once
// The command table and the paced send.
//
// Every command that an answer operation sends is a paced send: pause, send
// (only when the port number is not 0, where the row says so), then mark the
// link busy (DeviceReady = false, where the row says so). The rows keep the
// protocol in data, so the pacing towards the unit can be read in one place.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "link/link_state.h"
#include "link/surfaces.h"
#include "platform/serial_port.h"

namespace vardolin {

inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr char kCtrlZ = 26;  // ends the SMS text at the prompt

// Fixed command texts (without their line end).
inline constexpr std::string_view kEchoOff = "ATE";
inline constexpr std::string_view kNoOperation = "AT";
inline constexpr std::string_view kReadPhonebook = "AT+CPBR=1,100";
inline constexpr std::string_view kPurgePhonebook = "AT^SPBD=SM";
inline constexpr std::string_view kWriteEntryPrefix = "AT+CPBW=,";
inline constexpr std::string_view kDeleteEntryPrefix = "AT+CPBW=";
inline constexpr std::string_view kListSms = "AT+CMGL=ALL";
// Asked in front of every listing: each header then gives its text's
// length, so that no text can pass for a header (3GPP TS 27.005).
inline constexpr std::string_view kShowTextParameters = "AT+CSDH=1";
inline constexpr std::string_view kDeleteSmsPrefix = "AT+CMGD=";
inline constexpr std::string_view kWriteSmsPrefix = "AT+CMGW=";
inline constexpr std::string_view kAskRegistration = "AT+CREG?";
inline constexpr std::string_view kAskSignal = "AT+CSQ";
inline constexpr std::string_view kAskOperator = "AT+COPS?";
inline constexpr std::string_view kAskCallMeter = "AT+CAMM?";
inline constexpr std::string_view kAskCentre = "AT+CSCA?";

// The commands that answer operations send, one row each.
enum class Command {
  kEntryWrite,              // PhonebookWriteStep, field not empty
  kEntrySkip,               // PhonebookWriteStep, field empty: "AT"
  kReadAfterWrite,          // PhonebookWriteStep, end of the sequence
  kSmsDelete,               // SmsDeleteStep, indices 2 to 6
  kSmsWriteFirst,           // SmsDeleteStep, deletion done, slots to write
  kAskCentre,               // AskCentre
  kSmsWriteNext,            // TakeStoredIndex, slots 2 to 6
  kListAfterWrite,          // TakeStoredIndex, write phase done ("AT+CSDH=1" first)
  kListAfterParameters,     // SmsListStep: "AT+CMGL=ALL" behind its "AT+CSDH=1"
  kOperatorOnRegistration,  // TakeRegistration, no operator held
  kSignalOnRegistration,    // TakeRegistration, operator held
  kOperatorOnSignal,        // TakeSignalQuality, Moni not checked, no operator held
  kCallMeter,               // TakeOperator
  kPromptReply,             // AnswerTextPrompt: text + byte 26, no line end
};

struct CommandRow {
  Command command;
  int pause_ms;     // slept before the send
  bool port_test;   // sent only when the port number is not 0
  bool marks_busy;  // DeviceReady = false after the send (also when nothing went out)
};

// PhonebookWriteStep pauses 200 ms before every step; kReadAfterWrite's own
// 200 ms come on top of that, 400 ms in all before the closing read.
inline constexpr CommandRow kCommandTable[] = {
    {Command::kEntryWrite, 200, false, true},
    {Command::kEntrySkip, 200, false, true},
    {Command::kReadAfterWrite, 200, true, true},
    {Command::kSmsDelete, 100, true, true},
    {Command::kSmsWriteFirst, 100, false, false},
    {Command::kAskCentre, 100, true, false},
    {Command::kSmsWriteNext, 200, false, false},
    {Command::kListAfterWrite, 100, true, true},
    {Command::kListAfterParameters, 0, true, true},
    {Command::kOperatorOnRegistration, 100, true, true},
    {Command::kSignalOnRegistration, 100, true, true},
    {Command::kOperatorOnSignal, 100, true, true},
    {Command::kCallMeter, 100, true, true},
    {Command::kPromptReply, 0, false, false},
};

const CommandRow& RowOf(Command command);

// The one way commands reach the port: every command, paced or direct, goes
// through here, is written to the log as it is handed to the port, and
// waits for its final result in LinkState::Awaited.
class PacedSender {
 public:
  PacedSender(LinkState& state, SerialPort& port, Pause& pause, LogSurface& log)
      : state_(state), port_(port), pause_(pause), log_(log) {}

  // The paced send of one table row. `text` is the command without its line
  // end; CR LF is added, or byte 26 for the prompt reply. Returns the id
  // the command waits under (0: nothing went out, or the prompt reply,
  // which belongs to its "AT+CMGW=").
  std::uint64_t Send(Command command, std::string_view text);

  // A command sent as it is, with CR LF: no pause, no port test, DeviceReady
  // untouched (start-up, the buttons, the timer's question). Returns its id
  // (0: nothing went out).
  std::uint64_t SendDirect(std::string_view text);

  // Sends the next held command once nothing waits on the line (called
  // after each answer and each tick). Returns whether one went out.
  bool SendHeld();
  // Gives up the commands on the line without waiting for their results
  // (each is told to OnLost) and sends the next held one.
  void GiveUpWaiting();

  void Sleep(int milliseconds) { pause_.Sleep(milliseconds); }
  SerialPort& port() { return port_; }

  // The last command handed to the port, as sent (line end or byte 26
  // included): what the unit was last asked.
  const std::string& last_sent() const { return last_sent_; }

  // Told of a command that waited too long among too many (the oldest is
  // lost when kMax wait at once).
  void OnLost(std::function<void(const AwaitedCommand&)> lost) { on_lost_ = std::move(lost); }

 private:
  std::uint64_t Put(const std::string& bytes, bool awaits_result, bool marks_busy, bool port_test);
  void Transmit(const std::string& bytes);

  LinkState& state_;
  SerialPort& port_;
  Pause& pause_;
  LogSurface& log_;
  std::string last_sent_;
  std::function<void(const AwaitedCommand&)> on_lost_;
};

}  // namespace vardolin
