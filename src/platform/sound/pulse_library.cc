#include "platform/sound/pulse_library.h"

#include <dlfcn.h>

#include <cstdlib>

namespace varnolt {
namespace {

constexpr const char* kSoname = "libpulse.so.0";

struct Loaded {
  PulseLibrary library{};
  bool ok = false;
  std::string why;
};

template <typename Function>
void bind(void* handle, const char* name, Function*& slot, const char** missing) {
  slot = reinterpret_cast<Function*>(dlsym(handle, name));
  if (!slot && !*missing) *missing = name;
}

Loaded load() {
  Loaded loaded;
  // Never closed: the sink's threads and callbacks run in it until the end.
  void* handle = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    loaded.why = std::string("the sound library ") + kSoname + " is not installed";
    return loaded;
  }
  PulseLibrary& lib = loaded.library;
  const char* missing = nullptr;
  // The name comes from the member, so a function cannot land in another's slot.
#define VARNOLT_BIND(name) bind(handle, "pa_" #name, lib.name, &missing);
  VARNOLT_PULSE_FUNCTIONS(VARNOLT_BIND)
#undef VARNOLT_BIND
  if (missing) {
    loaded.why =
        std::string("the sound library ") + kSoname + " is too old (it has no " + missing + ")";
    return loaded;
  }
  loaded.ok = true;
  return loaded;
}

}  // namespace

const PulseLibrary* loadPulseLibrary(std::string* why) {
  static const Loaded loaded = load();
  if (!loaded.ok) *why = loaded.why;
  return loaded.ok ? &loaded.library : nullptr;
}

void quietPulseLog() {
  setenv("PULSE_LOG", "0", 0);
  setenv("PULSE_LOG_SYSLOG", "1", 0);
}

}  // namespace varnolt
