#include "platform/start_ahead.h"

#ifdef VARDOLIN_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace vardolin {

void StartAhead() {
  ListSerialPortsAhead([] {
#ifdef VARDOLIN_HAVE_FONTCONFIG
    // The toolkit's font database (on Linux, fontconfig) later finds the
    // configuration and the font caches loaded; fontconfig is thread-safe.
    FcInit();
#endif
  });
}

}  // namespace vardolin
