#include "stop_request.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace zelvo {

#ifdef _WIN32
namespace {

VOID CALLBACK stop_now(PVOID, BOOLEAN) {
    // Not ExitProcess: the other threads are cut off wherever they are, and a lock
    // one of them held would hang the exit handlers.
    TerminateProcess(GetCurrentProcess(), 0);
}

}  // namespace

void stop_when_asked() {
    // Auto-reset and waited on by the running instance alone, so a start that is
    // only handing over can never take the request meant for it.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, stop_event_name);
    if (!event) return;
    HANDLE wait = nullptr;
    // Both handles stay open for the life of the process.
    if (!RegisterWaitForSingleObject(&wait, event, stop_now, nullptr, INFINITE, WT_EXECUTEONLYONCE)) {
        CloseHandle(event);
    }
}
#else
void stop_when_asked() {}
#endif

}  // namespace zelvo
