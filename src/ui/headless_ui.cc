/*
 * Writes each log line, and each message-box text, to the stream as one line, optionally stamped
 * with the local time. std::endl flushes each line at once. Terminate records the request and
 * leaves the Qt loop.
 */
#include "ui/headless_ui.h"

#include <QCoreApplication>

#include <ctime>
#include <utility>

#include "ui/log_text.h"

namespace veltrix::ui {

HeadlessUi::HeadlessUi(std::ostream& out, std::string application_title, bool with_times)
    : out_(out), with_times_(with_times), caption_(application_title), title_(std::move(application_title)) {}

void HeadlessUi::AppendLog(const std::string& line) {
  if (with_times_) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct rather than a shared static one.
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
    out_ << stamp;
  }
  out_ << DisplayText(line) << std::endl;
}

void HeadlessUi::ProcessMessages() { QCoreApplication::processEvents(); }

void HeadlessUi::ShowMessage(const std::string& text) { AppendLog(text); }

void HeadlessUi::Terminate() {
  terminate_requested_ = true;
  QCoreApplication::exit(0);
}

}  // namespace veltrix::ui
