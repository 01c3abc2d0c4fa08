#include "stop_request.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace zelvo {

#ifdef _WIN32
namespace {

[[noreturn]] void stop_now() {
    // Not ExitProcess: the other threads are cut off wherever they are, and a lock
    // one of them held would hang the exit handlers.
    TerminateProcess(GetCurrentProcess(), 0);
    ExitProcess(0);  // not reached
}

VOID CALLBACK stop_when_set(PVOID, BOOLEAN) { stop_now(); }

}  // namespace

// Auto-reset, and waited on by the running instance alone, so one request stops one
// instance.
StopRequest::StopRequest() : event_(CreateEventW(nullptr, FALSE, FALSE, stop_event_name)) {}

StopRequest::~StopRequest() {
    // The instance's handles stay open for the life of the process.
    if (event_ && !honoured_) CloseHandle(event_);
}

void StopRequest::honour() {
    if (!event_) return;
    honoured_ = true;
    // Set while the port was being claimed: no window is opened for a start asked to stop.
    if (WaitForSingleObject(event_, 0) == WAIT_OBJECT_0) stop_now();
    HANDLE wait = nullptr;
    if (!RegisterWaitForSingleObject(&wait, event_, stop_when_set, nullptr, INFINITE, WT_EXECUTEONLYONCE)) {
        CloseHandle(event_);
    }
}
#else
StopRequest::StopRequest() = default;
StopRequest::~StopRequest() = default;
void StopRequest::honour() {}
#endif

}  // namespace zelvo
