// Test helper: asks the running launcher to stop as the installer does, by setting the
// event it waits on. Exit code 0 when the event was there to set, 1 when there was none
// (the installer then asks no one).
#include <windows.h>

#include "stop_request.h"

int wmain() {
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, zelvo::stop_event_name);
    if (!event) return 1;
    const BOOL set = SetEvent(event);
    CloseHandle(event);
    return set ? 0 : 1;
}
