// Windows: the installer and the uninstaller ask the running instance to stop, so
// that they can replace or remove its program file. Nothing of the dossier passes
// through the launcher, so ending at once loses nothing.
#pragma once

namespace zelvo {

// The event that asks; per session, so only the user's own programs can set it.
inline constexpr const wchar_t* stop_event_name = L"Local\\ZELVO-Light-stop";

// The request as this process takes it. Made before the port is claimed: the installer
// sets the event only where it exists, so a request made while this start claims the
// port waits in it instead of being lost. Honoured only once the port is ours, so that
// a start that is only handing over never takes the request meant for the instance.
// Elsewhere, or when the event cannot be made, nothing happens.
class StopRequest {
public:
    StopRequest();
    ~StopRequest();
    StopRequest(const StopRequest&) = delete;
    StopRequest& operator=(const StopRequest&) = delete;

    // As the running instance: ends the process with exit code 0 at once when the event
    // was set already, else as soon as it is.
    void honour();

private:
#ifdef _WIN32
    void* event_ = nullptr;
    bool honoured_ = false;
#endif
};

}  // namespace zelvo
