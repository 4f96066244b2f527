// The database client library's process-wide life: it must not act on
// SIGINT and SIGTERM itself, and it is shut down on the program's own path
// before exit.
//
// Left alone, the library catches both signals once a database is attached
// and shuts itself down in a thread of its own, closing every connection,
// and exits the process from that thread while the main thread goes on:
// connections die under a refused stop, and the exit races the main
// thread's own exit (a crash, lock files left held).
#pragma once

namespace veltrix {

// Makes the library refuse its own shutdown on SIGINT and SIGTERM and call
// `on_signal` instead (from the library's thread: it must only do what a
// signal handler may do). Call before the first attachment. Raises EIBError
// when the library refuses the callback.
void KeepClientFromSignals(void (*on_signal)());

// Shuts the library down in this process: call once every connection is
// closed, before the process exits. Returns false when the library
// reported an error while shutting down.
bool ShutDownClient();

}  // namespace veltrix
