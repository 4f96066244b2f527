/*
 * Collects bridge events from log lines and cycle ticks. It renders them, together with the
 * pending counts of a RunState, as one status line for a file and as two lines for the window
 * strip. NoteLogLine keeps the latest error and adds up transferred-sale counts within a tick.
 * NoteTick stamps the tick and ends that tally, so the next transfer line starts a new count.
 * Write puts the line in a ".new" file beside the path and renames it over the path.
 */
#include "bridge/monitor_status.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace veltrix {

namespace {

std::string LocalTime(std::time_t t) {
  // Zero is each time member's start value and means the event has not happened yet.
  if (t == 0) return "-";
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    // Newlines become spaces, which keeps the status on one line.
    out += c == '\n' ? ' ' : c;
  }
  return out + "\"";
}

bool WriteAllTo(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A partial write continues from where it stopped. A zero or negative result ends the loop
    // with false.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// "12/12 15:40:02", the strip's short form of a time.
std::string ShortTime(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%d/%m %H:%M:%S", &local);
  return text;
}

}  // namespace

MonitorStatus::MonitorStatus(std::string path) : path_(std::move(path)) {}

void MonitorStatus::NoteLogLine(const std::string& line) {
  // The catalogue report is matched as a prefix (rfind at position 0) plus a fragment anywhere
  // after it.
  const bool catalogue_missing =
      line.rfind("Banco de dados do Veltrix ", 0) == 0 && line.find(" não encontrado (") != std::string::npos;
  if (line.rfind("Erro", 0) == 0 || catalogue_missing) {
    last_error_ = line;
    last_error_time_ = std::time(nullptr);
  }
  const size_t transferred = line.find(" Venda(s) Transferida(s)");
  if (transferred != std::string::npos) {
    last_transfer_ = std::time(nullptr);
    // The first transfer line after a NoteTick resets the count, and later lines in the same tick
    // add to it. Example: "20 Venda(s) Transferida(s)" and then "15 Venda(s) Transferida(s)" in
    // one tick give 35.
    if (!transfer_in_this_tick_) last_transfer_count_ = 0;
    transfer_in_this_tick_ = true;
    // atoi reads the number that leads the line, and a line without leading digits adds 0.
    last_transfer_count_ += std::atoi(line.substr(0, transferred).c_str());
  }
}

void MonitorStatus::NoteTick() {
  last_tick_ = std::time(nullptr);
  transfer_in_this_tick_ = false;
}

namespace {

size_t PendingSales(const RunState& state) { return state.lote ? state.lote->sales.size() : 0; }

size_t PendingWriteDowns(const RunState& state) {
  const size_t pending = state.listaBaixa.size();
  // While listaBaixa is empty, the write-downs in progress are counted instead, so the two are
  // never added together.
  return pending == 0 ? state.baixasEmCurso.size() : pending;
}

}  // namespace

std::string MonitorStatus::Line(const RunState& state) const {
  const size_t pending_sales = PendingSales(state);
  const size_t pending_write_downs = PendingWriteDowns(state);
  return "last_tick=" + LocalTime(last_tick_) + " last_transfer=" + LocalTime(last_transfer_) +
         " pending_sales=" + std::to_string(pending_sales) +
         " pending_write_downs=" + std::to_string(pending_write_downs) +
         " last_error_time=" + LocalTime(last_error_time_) + " last_error=" + Quoted(last_error_) +
         "\n";
}

std::string MonitorStatus::StripText(const RunState& state) const {
  const std::string moved = last_transfer_ == 0 ? "Vendas transferidas: nenhuma ainda"
                                                 : "Vendas transferidas: " + ShortTime(last_transfer_) + " (" +
                                                       std::to_string(last_transfer_count_) + ")";
  const std::string pending = "Pendentes: " + std::to_string(PendingSales(state)) + " vendas, " +
                              std::to_string(PendingWriteDowns(state)) + " baixas";
  const std::string error =
      last_error_.empty() ? "Sem erros" : "Último erro: " + ShortTime(last_error_time_) + " " + last_error_;
  return moved + " · " + pending + "\n" + error;
}

bool MonitorStatus::Write(const RunState& state) const {
  // An empty path means no status file is kept, and the answer is false.
  if (path_.empty()) return false;
  const std::string temporary = path_ + ".new";
  // Readable by the service's group (its monitoring), nobody else.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640);
  if (fd < 0) return false;
  const bool written = WriteAllTo(fd, Line(state));
  const bool closed = ::close(fd) == 0;
  // On any failure the temporary file is removed, and whatever file was at the path stays as it
  // was.
  if (!written || !closed || std::rename(temporary.c_str(), path_.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace veltrix
