// The ways a signal ends the program, each in a child process of its own.
#include "platform/exit_request.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace varnolt {
namespace {

// In a child: a second child sends `sig`, and this one ends with the status
// its exit request holds.
void endBySignalFromOutside(int sig) {
  installExitSignals();
  if (fork() == 0) {
    kill(getppid(), sig);
    _exit(0);
  }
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
