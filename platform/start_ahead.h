#pragma once
// Start-up work done ahead, on a worker thread, while the toolkit starts.
//
// Two things that the program needs before its port chooser can be shown
// cost as much as the whole toolkit start of a small window, and neither
// needs the toolkit: reading the font configuration (any window with text
// needs it) and listing the machine's serial devices (the system's device
// database is read entry by entry for every terminal device; the chooser
// lists them at every start). The program starts both the moment it starts;
// the fonts are then ready when the window lays out its first text, and the
// port chooser takes the listing (AvailableSerialPorts, in
// platform/system_ports.h, where the serial-port component finds it).

#include "platform/system_ports.h"

namespace vardolin {

// Starts the work on a worker thread (once).
void StartAhead();

}  // namespace vardolin
