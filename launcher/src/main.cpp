// Entry point. No arguments, no console, no messages: every way out is a return
// with code 0, whatever happened.
#include "lifecycle.h"

int main() {
    try {
        zelvo::Timing timing;
        // The test build shortens these three so that the idle stop can be watched.
#ifdef ZELVO_TICK_MS
        timing.tick = std::chrono::milliseconds(ZELVO_TICK_MS);
#endif
#ifdef ZELVO_IDLE_LIMIT_S
        timing.idle_limit = std::chrono::seconds(ZELVO_IDLE_LIMIT_S);
#endif
#ifdef ZELVO_SHUTDOWN_MS
        timing.shutdown_bound = std::chrono::milliseconds(ZELVO_SHUTDOWN_MS);
#endif
        zelvo::run_launcher(zelvo::real_platform(), timing);
    } catch (...) {
    }
    return 0;
}
