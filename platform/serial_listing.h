#pragma once
// The machine's serial devices, listed ahead of need.
//
// Listing them costs tens of milliseconds: the system's device database is
// read entry by entry for every terminal device of the machine. The program
// starts the listing on a worker thread the moment it starts, so that it runs
// while the toolkit and the window are being set up, and the port chooser,
// which opens at every start, takes that list. Later listings are made when
// they are asked for.

#include <QList>
#include <QSerialPortInfo>

namespace vardolin {

// Starts listing the serial devices on a worker thread (once).
void StartSerialPortListing();

// The serial devices: the list started by StartSerialPortListing() the
// first time after it (waiting for it if need be) unless it is more than two
// seconds old; otherwise a fresh one.
QList<QSerialPortInfo> AvailableSerialPorts();

}  // namespace vardolin
