// The front end seen through the status file: every call passes on to the
// real front end, and every log line and message is noted on the way, so
// that the status knows the last error and the last transfer.
#pragma once

#include "bridge/monitor_status.h"
#include "bridge/monitor_ui.h"

namespace veltrix::ui {

class StatusTrackingUi : public MonitorUi {
 public:
  StatusTrackingUi(MonitorUi& inner, MonitorStatus& status) : inner_(inner), status_(status) {}

  void AppendLog(const std::string& line) override {
    status_.NoteLogLine(line);
    inner_.AppendLog(line);
  }
  void SetCaption(const std::string& caption) override { inner_.SetCaption(caption); }
  std::string Caption() const override { return inner_.Caption(); }
  void SetApplicationTitle(const std::string& title) override { inner_.SetApplicationTitle(title); }
  std::string ApplicationTitle() const override { return inner_.ApplicationTitle(); }
  void ProcessMessages() override { inner_.ProcessMessages(); }
  void ShowWindow() override { inner_.ShowWindow(); }
  void HideWindow() override { inner_.HideWindow(); }
  void ShowMessage(const std::string& text) override {
    status_.NoteLogLine(text);
    inner_.ShowMessage(text);
  }
  void SetTimerEnabled(MonitorTimer timer, bool enabled) override { inner_.SetTimerEnabled(timer, enabled); }
  void SetStatusStrip(const std::string& text) override { inner_.SetStatusStrip(text); }
  void Terminate() override { inner_.Terminate(); }

 private:
  MonitorUi& inner_;
  MonitorStatus& status_;
};

}  // namespace veltrix::ui
