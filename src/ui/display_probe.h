// Whether the X server DISPLAY names can be reached, asked before any Qt
// application object exists: a widget application that cannot connect to
// its display aborts the process, and a monitor started by a service
// manager or over a stale SSH session must run headless instead.
#pragma once

#include <string>

namespace veltrix::ui {

// True when the window can be tried: DISPLAY is not what Qt would use (a
// Qt platform chosen in QT_QPA_PLATFORM, or a Wayland session), or the X
// server answers a connection. False, with the reason in `why`, when the X
// client library is missing or the server does not answer.
bool DisplayReachable(std::string& why);

}  // namespace veltrix::ui
