/*
 * Runs a scripted session to its end and compares text with golden files.
 */
#include "session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "driver/driver.h"

namespace varnolt::testing {

int Session::run() {
  try {
    // Running out of scripted keys also arrives as ProgramExit, with kScriptEnded, so a script
    // needs no closing command.
    status = runProgram(console, tone);
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  return status;
}

void expectGolden(const std::string& name, const std::string& actual) {
  const std::string path = std::string(VARNOLT_GOLDEN_DIR) + "/" + name + ".txt";
  const char* update = std::getenv("VARNOLT_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    // Nothing is compared in this mode, so a wrong screen would become the expected one.
    std::ofstream(path) << actual;
    return;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in.good()) << "no golden file " << path
                         << " (run with VARNOLT_UPDATE_GOLDEN=1 to create it)";
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(expected.str(), actual) << "screen differs from " << path;
}

}  // namespace varnolt::testing
