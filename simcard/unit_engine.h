#pragma once
// The engine as one piece: the paced sender, the SIM sequences and the
// device link, wired to one LinkState, one port, one pause and the surfaces
// of a front end. The window and every test build it the same way.

#include "link/commands.h"
#include "link/device_link.h"
#include "link/link_state.h"
#include "link/surfaces.h"
#include "platform/serial_port.h"
#include "simcard/sim_operations.h"
#include "simcard/surfaces.h"

namespace vardolin {

class UnitEngine {
 public:
  UnitEngine(LinkState& state, SerialPort& port, Pause& pause, LogSurface& log,
             SupervisionSurface& supervision, PhonebookSurface& phonebook, SmsSurface& sms,
             SequenceSurface& sequences)
      : state_(state),
        sender_(state, port, pause, log),
        sim_(state, sender_, phonebook, sms, sequences),
        link_(state, sender_, log, supervision, sim_) {}

  UnitEngine(const UnitEngine&) = delete;
  UnitEngine& operator=(const UnitEngine&) = delete;

  PacedSender& sender() { return sender_; }
  SimOperations& sim() { return sim_; }
  DeviceLink& link() { return link_; }

  // The one-second timer: supervision first, then the commands the unit has
  // gone silent on (link/awaited_commands.h), then the running sequence's
  // watch for a unit that stopped answering.
  void Tick();

  // The port lost its device. The running sequence is abandoned and
  // reported as interrupted; it is never continued on whatever unit answers
  // after a reconnect.
  void LinkLost();
  // The port has its device again: the start-up handshake ("ATE", echo off)
  // goes first, before any other command.
  void LinkRestored();

 private:
  LinkState& state_;
  PacedSender sender_;
  SimOperations sim_;
  DeviceLink link_;
};

}  // namespace vardolin
