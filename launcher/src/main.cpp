// Entry point. No arguments, no console, no messages: every way out is a return
// with code 0, whatever happened.
#include "lifecycle.h"

#ifdef ZELVO_PAUSE_AFTER_CLAIM
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// The test build that holds still once the port is claimed, so that a test can ask it to
// stop right there: it makes the file "claimed" in the folder ZELVO_PAUSE_DIR names and
// goes on once the test made "go" beside it.
void pause_after_claim() {
    const char* folder = std::getenv("ZELVO_PAUSE_DIR");
    if (!folder) return;
    const std::filesystem::path dir(folder);
    std::ofstream(dir / "claimed").close();
    std::error_code error;
    while (!std::filesystem::exists(dir / "go", error)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace
#endif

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
#ifdef ZELVO_PAUSE_AFTER_CLAIM
        zelvo::run_launcher(zelvo::real_platform(), timing, pause_after_claim);
#else
        zelvo::run_launcher(zelvo::real_platform(), timing);
#endif
    } catch (...) {
    }
    return 0;
}
