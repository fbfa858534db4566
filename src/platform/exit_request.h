// How a signal (Ctrl-C, SIGTERM, a closed terminal) reaches the waits of the
// seam: the handler records an exit status and wakes any poll() on the wake fd;
// each wait then throws ProgramExit so the program unwinds and restores the
// terminal and closes the sound sink on the way out.
#pragma once

#include <termios.h>

#include <chrono>
#include <string_view>

#include "platform/self_pipe.h"

namespace varnolt {

// Async-signal-safe. The first request wins; later ones are ignored.
void requestExit(int status) noexcept;
// 0 while no exit has been requested, else the status to exit with.
int pendingExit() noexcept;
// Throws ProgramExit{pendingExit()} when an exit has been requested.
void throwIfExitRequested();
// Read end of a pipe that becomes readable once an exit has been requested.
int exitWakeFd() noexcept;
// Sleeps until `pipe` is woken or an exit is requested, or `timeoutMs` has
// passed (-1: no limit), then empties `pipe`; whether it woke before the
// timeout. The exit itself is left to the caller to act on.
bool sleepUntilWokenOrExit(const SelfPipe& pipe, int timeoutMs);
// The same until `deadline`, to the nanosecond.
bool sleepUntilWokenOrExit(const SelfPipe& pipe, std::chrono::steady_clock::time_point deadline);
// While one lives, an exit request ends the process at once with its status
// (_exit: nothing unwinds, nothing buffered is written): for a wait that
// nothing can wake, such as libsndfile's read of a pipe, which goes back to
// waiting when a signal breaks it off. Only around code with nothing to put
// back and no output pending. Throws ProgramExit when the exit was requested
// before it.
class ExitAtOnce {
 public:
  ExitAtOnce();
  ~ExitAtOnce();
  ExitAtOnce(const ExitAtOnce&) = delete;
  ExitAtOnce& operator=(const ExitAtOnce&) = delete;
};

// Installs handlers for every signal whose default action ends the program:
// each requests the exit status 128 + its number (SIGINT 130, SIGTERM 143,
// SIGHUP 129, SIGQUIT 131, ...). A real fault or abort() cannot wait for the
// program to unwind: its handler restores the terminal as armEmergencyRestore()
// left it and lets the fault take its course.
void installExitSignals();

// What a fault's handler does for the terminal: `modes` back on `fd`, then
// `text` (the strings that leave full-screen mode) written to it. Async-signal-safe
// to use; set again with each call, until disarmEmergencyRestore().
void armEmergencyRestore(int fd, const termios& modes, std::string_view text) noexcept;
void disarmEmergencyRestore() noexcept;

}  // namespace varnolt
