// How a signal (Ctrl-C, SIGTERM, a closed terminal) reaches the waits of the
// seam: the handler records an exit status and wakes any poll() on the wake fd;
// each wait then throws ProgramExit so the program unwinds and restores the
// terminal and closes the sound sink on the way out.
#pragma once

namespace varnolt {

// Async-signal-safe. The first request wins; later ones are ignored.
void requestExit(int status) noexcept;
// 0 while no exit has been requested, else the status to exit with.
int pendingExit() noexcept;
// Throws ProgramExit{pendingExit()} when an exit has been requested.
void throwIfExitRequested();
// Read end of a pipe that becomes readable once an exit has been requested.
int exitWakeFd() noexcept;
// Installs handlers for SIGINT (130), SIGTERM (143) and SIGHUP (129).
void installExitSignals();

}  // namespace varnolt
