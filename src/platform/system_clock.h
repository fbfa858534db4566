// The real clock: local time of day and monotonic waits that end early when
// the program is asked to exit.
#pragma once

#include "console/seam.h"

namespace varnolt {

class SystemClock final : public Clock {
 public:
  double timeOfDay() override;
  void waitSeconds(double seconds) override;
};

}  // namespace varnolt
