#include "platform/sound/pulse_library.h"

#include <dlfcn.h>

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
#define VARNOLT_BIND(member) bind(handle, "pa_" #member, lib.member, &missing)
  VARNOLT_BIND(strerror);
  VARNOLT_BIND(threaded_mainloop_new);
  VARNOLT_BIND(threaded_mainloop_free);
  VARNOLT_BIND(threaded_mainloop_start);
  VARNOLT_BIND(threaded_mainloop_stop);
  VARNOLT_BIND(threaded_mainloop_lock);
  VARNOLT_BIND(threaded_mainloop_unlock);
  VARNOLT_BIND(threaded_mainloop_get_api);
  VARNOLT_BIND(context_new);
  VARNOLT_BIND(context_unref);
  VARNOLT_BIND(context_set_state_callback);
  VARNOLT_BIND(context_connect);
  VARNOLT_BIND(context_disconnect);
  VARNOLT_BIND(context_get_state);
  VARNOLT_BIND(context_errno);
  VARNOLT_BIND(stream_new);
  VARNOLT_BIND(stream_unref);
  VARNOLT_BIND(stream_set_state_callback);
  VARNOLT_BIND(stream_connect_playback);
  VARNOLT_BIND(stream_disconnect);
  VARNOLT_BIND(stream_get_state);
  VARNOLT_BIND(stream_write);
  VARNOLT_BIND(stream_get_time);
  VARNOLT_BIND(stream_connect_record);
  VARNOLT_BIND(stream_set_read_callback);
  VARNOLT_BIND(stream_peek);
  VARNOLT_BIND(stream_drop);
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

}  // namespace varnolt
