#pragma once
// The few controls of the window that the device link touches.
//
// TForm1 implements these with real widgets; tests implement them with
// plain objects. Texts are byte strings.

#include <cstdint>
#include <string_view>

namespace vardolin {

// The link's view of the window's log: the activity lamp and the MONITOR
// log, which holds every line received and every command sent.
class LogSurface {
 public:
  virtual ~LogSurface() = default;
  virtual void SetLedVisible(bool visible) = 0;
  // Appends one received line at the end of the MONITOR log (empty lines too).
  virtual void AppendMonitorLine(std::string_view line) = 0;
  // A command as it was handed to the port: its bytes with their CR LF, or
  // for the reply at the SMS prompt the text and byte 26.
  virtual void AppendSentCommand(std::string_view bytes) = 0;
  // A remark of the program's own about the traffic ("line too long"),
  // marked apart from what the unit sent.
  virtual void AppendNote(std::string_view text) = 0;
};

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kAqua{0, 255, 255};
inline constexpr Rgb kLime{0, 255, 0};
inline constexpr Rgb kRed{255, 0, 0};

inline constexpr int kSynchroMax = 27;  // Gauge1 maximum
inline constexpr int kSignalMax = 31;   // Smeter maximum

// A gauge keeps its value between 0 and its maximum.
constexpr int ClampGauge(int value, int maximum) {
  return value < 0 ? 0 : (value > maximum ? maximum : value);
}

// Link supervision's view: synchro bar, signal meter, device buttons,
// the Moni check box and the first two status-bar panels.
class SupervisionSurface {
 public:
  virtual ~SupervisionSurface() = default;
  virtual int SynchroValue() const = 0;
  virtual void SetSynchroValue(int value) = 0;  // clamped to 0..kSynchroMax
  virtual void SetSignalValue(int value) = 0;   // clamped to 0..kSignalMax
  virtual void SetSignalColour(Rgb colour) = 0;
  // The six device buttons, always greyed and enabled together.
  virtual void SetDeviceButtonsEnabled(bool enabled) = 0;
  virtual bool MoniChecked() const = 0;
  virtual void SetOperatorPanel(std::string_view text) = 0;  // panel 0
  virtual void SetCentrePanel(std::string_view text) = 0;    // panel 1
};

}  // namespace vardolin
