#include "ui/display_probe.h"

#include <dlfcn.h>

#include <cstdlib>

namespace veltrix::ui {

namespace {

bool EnvSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The three calls of the X client library the probe makes. The library is
// loaded at run time: Qt's own X platform needs it, so where it is missing
// the window cannot come up either, and a headless install needs nothing of
// it.
struct XcbCalls {
  void* (*connect)(const char*, int*) = nullptr;
  int (*has_error)(void*) = nullptr;
  void (*disconnect)(void*) = nullptr;
};

bool LoadXcb(void*& library, XcbCalls& calls) {
  library = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  calls.connect = reinterpret_cast<void* (*)(const char*, int*)>(dlsym(library, "xcb_connect"));
  calls.has_error = reinterpret_cast<int (*)(void*)>(dlsym(library, "xcb_connection_has_error"));
  calls.disconnect = reinterpret_cast<void (*)(void*)>(dlsym(library, "xcb_disconnect"));
  return calls.connect != nullptr && calls.has_error != nullptr && calls.disconnect != nullptr;
}

}  // namespace

bool DisplayReachable(std::string& why) {
  if (EnvSet("QT_QPA_PLATFORM") || EnvSet("WAYLAND_DISPLAY") || !EnvSet("DISPLAY")) return true;
  const std::string display = std::getenv("DISPLAY");
  void* library = nullptr;
  XcbCalls calls;
  if (!LoadXcb(library, calls)) {
    why = "display " + display + " inacessível: biblioteca libxcb ausente";
    if (library != nullptr) dlclose(library);
    return false;
  }
  int screen = 0;
  void* connection = calls.connect(nullptr, &screen);
  const bool reached = connection != nullptr && calls.has_error(connection) == 0;
  if (connection != nullptr) calls.disconnect(connection);
  dlclose(library);
  if (!reached) why = "display " + display + " inacessível";
  return reached;
}

}  // namespace veltrix::ui
