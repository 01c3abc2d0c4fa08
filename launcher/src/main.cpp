// Entry point. No arguments, no console, no messages: every way out is a return
// with code 0, whatever happened.
#include "lifecycle.h"

// The test build shortens these three; the real build keeps 30 s / 180 s / 2 s.
#ifndef ZELVO_TICK_MS
#define ZELVO_TICK_MS 30000
#endif
#ifndef ZELVO_IDLE_LIMIT_S
#define ZELVO_IDLE_LIMIT_S 180
#endif
#ifndef ZELVO_SHUTDOWN_MS
#define ZELVO_SHUTDOWN_MS 2000
#endif

int main() {
    try {
        zelvo::Timing timing;
        timing.tick = std::chrono::milliseconds(ZELVO_TICK_MS);
        timing.idle_limit_seconds = ZELVO_IDLE_LIMIT_S;
        timing.shutdown_bound = std::chrono::milliseconds(ZELVO_SHUTDOWN_MS);
        zelvo::run_launcher(zelvo::real_platform(), timing);
    } catch (...) {
    }
    return 0;
}
