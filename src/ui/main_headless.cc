// veltrix-monitor: the monitor without a window, for servers (Qt Core only).
// See monitor_main.h.
#include "ui/monitor_main.h"

int main(int argc, char** argv) { return veltrix::ui::MonitorMain(argc, argv, {}); }
