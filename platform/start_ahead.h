#pragma once
// Start-up work done ahead, on a worker thread, while the toolkit starts.
//
// Reading the font configuration costs about as much as the toolkit start
// of a small window and does not need the toolkit: any window with text
// needs it. The program starts it the moment it starts, on a thread of the
// lowest priority, and lists the machine's serial devices after it on the
// same thread; the fonts are then ready when the window lays out its first
// text, and the port chooser takes the listing (AvailableSerialDevices, in
// platform/system_ports.h). Neither is waited for: on a machine too busy to
// give the thread any time the window reads the fonts itself and the
// chooser lists the devices itself.

#include "platform/system_ports.h"

namespace vardolin {

// Starts the work on a worker thread (once).
void StartAhead();

}  // namespace vardolin
