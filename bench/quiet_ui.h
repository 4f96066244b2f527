// A front end that shows nothing, for benchmarks that drive the bridge: the
// log and messages are dropped, caption and title only remembered.
#pragma once

#include <string>

#include "bridge/monitor_ui.h"

namespace qxdbf_bench {

class QuietUi : public veltrix::MonitorUi {
 public:
  void AppendLog(const std::string&) override {}
  void SetCaption(const std::string& text) override { caption_ = text; }
  std::string Caption() const override { return caption_; }
  void SetApplicationTitle(const std::string& text) override { title_ = text; }
  std::string ApplicationTitle() const override { return title_; }
  void ProcessMessages() override {}
  void ShowWindow() override {}
  void HideWindow() override {}
  void ShowMessage(const std::string&) override {}
  void SetTimerEnabled(veltrix::MonitorTimer, bool) override {}
  void Terminate() override {}

 private:
  std::string caption_;
  std::string title_;
};

}  // namespace qxdbf_bench
