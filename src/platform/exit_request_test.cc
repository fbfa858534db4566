// The ways a signal ends the program, each in a child process of its own.
#include "platform/exit_request.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/seam.h"

namespace varnolt {
namespace {

// Another process sends this one `sig`, after `delay` microseconds. A raw
// fork and raw system calls only: under ThreadSanitizer the child of fork()
// can hang in the runtime's own after-fork work, when the runtime's thread
// held a lock as it forked, and then never sends the signal.
void signalFromAnotherProcess(int sig, long delay = 0) {
  const pid_t parent = getpid();
  if (syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0) == 0) {
    const timespec wait{0, delay * 1000};
    if (delay > 0) syscall(SYS_nanosleep, &wait, nullptr);
    syscall(SYS_kill, parent, sig);
    syscall(SYS_exit, 0);
  }
}

// In a child: a second child sends `sig`, and this one ends with the status
// its exit request holds.
void endBySignalFromOutside(int sig) {
  installExitSignals();
  signalFromAnotherProcess(sig);
  pollfd wake{exitWakeFd(), POLLIN, 0};
  poll(&wake, 1, 10000);
  std::exit(pendingExit());
}

// Sent from another process, even a fault's signal only asks for the exit:
// the program unwinds and ends with 128 + the signal's number.
TEST(ExitSignalsDeathTest, ASignalFromOutsideAsksForTheExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int sig : {SIGQUIT, SIGUSR1, SIGALRM, SIGSEGV, SIGABRT}) {
    EXPECT_EXIT(endBySignalFromOutside(sig), ::testing::ExitedWithCode(128 + sig), "")
        << strsignal(sig);
  }
}

// A read that goes back to waiting when a signal breaks it off, as
// libsndfile's read of a pipe does, ends at once under ExitAtOnce.
void waitInARetriedReadForSignal(int sig) {
  installExitSignals();
  int pipe[2];
  if (::pipe(pipe) != 0) std::exit(1);
  signalFromAnotherProcess(sig, 100000);
  const ExitAtOnce atOnce;
  char byte;
  while (read(pipe[0], &byte, 1) < 0 && errno == EINTR) {
  }
  std::exit(1);  // the writer never writes: not reached
}

TEST(ExitSignalsDeathTest, AnExitRequestEndsAWaitNothingCanWake) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int sig : {SIGINT, SIGTERM}) {
    EXPECT_EXIT(waitInARetriedReadForSignal(sig), ::testing::ExitedWithCode(128 + sig), "")
        << strsignal(sig);
  }
  // Asked for before: the guard does not wait to be woken, it throws.
  const auto requestedBefore = [] {
    requestExit(130);
    try {
      const ExitAtOnce atOnce;
    } catch (const ProgramExit& exit) {
      std::exit(exit.status == 130 ? 0 : 1);
    }
    std::exit(1);
  };
  EXPECT_EXIT(requestedBefore(), ::testing::ExitedWithCode(0), "");
}

// The program's own fault cannot unwind: the terminal is put back in the
// handler (here the text goes to standard error), then the signal takes its
// course.
TEST(ExitSignalsDeathTest, AFaultOfItsOwnPutsTheTerminalBackAndEndsByTheSignal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto faultWith = [](void (*fault)()) {
    installExitSignals();
    armEmergencyRestore(STDERR_FILENO, termios{}, "terminal put back");
    fault();
  };
  EXPECT_EXIT(faultWith([] { std::abort(); }), ::testing::KilledBySignal(SIGABRT),
              "terminal put back");
  EXPECT_EXIT(faultWith([] { raise(SIGILL); }), ::testing::KilledBySignal(SIGILL),
              "terminal put back");
}

}  // namespace
}  // namespace varnolt
