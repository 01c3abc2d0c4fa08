// Windows: the installer and the uninstaller ask the running instance to stop, so
// that they can replace or remove its program file. Nothing of the dossier passes
// through the launcher, so ending at once loses nothing.
#pragma once

namespace zelvo {

// The event that asks; per session, so only the user's own programs can set it.
inline constexpr const wchar_t* stop_event_name = L"Local\\ZELVO-Light-stop";

// As the running instance: end the process with exit code 0 once the event is set.
// Elsewhere, or when the event cannot be made, nothing happens.
void stop_when_asked();

}  // namespace zelvo
