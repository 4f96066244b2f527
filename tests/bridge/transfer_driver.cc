// A bridge process for the crash tests: one bridge on the given legacy
// directory and point-of-sale database that runs cycle ticks and exits.
// Its log goes to standard output.
//
//   transfer_driver DATA_DIR DATABASE [TICKS [KILL_AFTER_MICROSECONDS]]
//
// VELTRIX_KILL_AT in the environment kills it at a named step (see
// bridge/kill_point.h); KILL_AFTER_MICROSECONDS kills it after that time
// from the first tick, wherever it is then: ticks that end sooner wait for
// it, as a monitor waits between ticks, so that the kill always comes. The
// line "ticks done" tells the kills that came after the ticks.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "bridge/form1.h"
#include "fake_ui.h"

namespace {

class PrintingUi : public veltrix_test::FakeUi {
 public:
  void AppendLog(const std::string& line) override { std::cout << line << std::endl; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: transfer_driver DATA_DIR DATABASE [TICKS [KILL_AFTER_MICROSECONDS]]" << std::endl;
    return 2;
  }
  const int ticks = argc > 3 ? std::atoi(argv[3]) : 1;
  const long kill_after = argc > 4 ? std::atol(argv[4]) : 0;
  PrintingUi ui;
  veltrix::TForm1 form(ui, {argv[1], argv[2]});
  form.SetOpenRetryPause(0.05);
  form.FormCreate();
  if (kill_after > 0) {
    std::thread([kill_after] {
      std::this_thread::sleep_for(std::chrono::microseconds(kill_after));
      raise(SIGKILL);
    }).detach();
  }
  for (int i = 0; i < ticks; ++i) form.Timer2Timer();
  std::cout << "ticks done" << std::endl;
  if (kill_after > 0) {
    while (true) pause();
  }
  form.Database().Close();
  return 0;
}
