#pragma once
// What a screen reader learns of the window's own controls, which Qt knows
// nothing of: the synchro bar and the signal meter are progress bars with
// their values, the activity lamp an indicator, the status bar its panels'
// texts, the MONITOR log a list of the rows on the screen (each with its
// time when times are shown, and whether it came from the unit, was sent or
// is the program's note), and the window a frame named after the program.
// Every other control is Qt's own and named by the window (TForm1).

namespace vardolin {

// Installs the interfaces above; once is enough, more does no harm.
void InstallAccessibility();

}  // namespace vardolin
