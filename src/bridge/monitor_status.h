// The monitor's status as one line in a file, for a monitoring system:
//
//   last_tick=2026-12-12T15:40:02 last_transfer=2026-12-12T15:40:02
//   pending_sales=0 pending_write_downs=2
//   last_error_time=2026-12-12T15:40:02 last_error="Erro(...): ..."
//
// (one line; times local, "-" for never; the error in double quotes with
// quotes and backslashes escaped, "" when none; it stays until another
// error replaces it, and its time tells whether it is still news). The file
// is replaced whole (written beside it, then renamed over it), so a reader
// never sees half a line.
#pragma once

#include <ctime>
#include <string>

#include "bridge/run_state.h"

namespace veltrix {

class MonitorStatus {
 public:
  explicit MonitorStatus(std::string path);

  // Every log line passes here: errors and transfers are noted. An error is
  // a line starting with "Erro", or the start sequence's report that the
  // legacy catalogue is missing.
  void NoteLogLine(const std::string& line);
  // A cycle tick (or the start sequence) has run.
  void NoteTick();
  // Writes the file from the notes and `state`; raises nothing (a status
  // that cannot be written must not stop the bridge), answers false then.
  bool Write(const RunState& state) const;

  // The line Write puts in the file.
  std::string Line(const RunState& state) const;
  // The same news in the window's words, for the strip under its buttons,
  // two lines:
  //   Vendas transferidas: 12/12 15:40:02 (35) · Pendentes: 0 vendas, 0 baixas
  //   Último erro: 12/12 15:40:02 Erro(...): ...        (or "Sem erros")
  // The count is that of every batch of the tick that moved the last sales.
  std::string StripText(const RunState& state) const;

 private:
  std::string path_;
  std::time_t last_tick_ = 0;
  std::time_t last_transfer_ = 0;
  int last_transfer_count_ = 0;
  bool transfer_in_this_tick_ = false;
  std::time_t last_error_time_ = 0;
  std::string last_error_;
};

}  // namespace veltrix
