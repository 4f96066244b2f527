// The transfer journal: the part of the run state that must outlive the
// process (the sales transfer in progress, the pending stock write-downs
// and the product records being written down), in one small file beside the
// legacy tables, <data directory>/veltrix-monitor.journal.
//
// It is saved to disk (journal_log.h) before each step that changes a
// legacy table or the point-of-sale database, and removed when nothing is
// pending. A process killed at any moment leaves either the state before or
// the state after a save; the next start reads it and finishes the work
// from there.
//
// The state is kept as text: lines, fields separated by one blank. Text
// values are escaped: every byte outside "0-9 A-Z a-z , . _ -" is written as
// %XX (two hexadecimal digits), an empty text as "%". Money is its whole
// count of ten-thousandths, a date-time its days since 30/12/1899 in full
// precision.
//
//   veltrix-monitor-journal 1
//   lote STAGE PEDIDO_ANTES PEDIDO_DEPOIS REGISTROS_ANTES    (at most one)
//   venda NOTA PEDIDO                                        (each sale of the batch)
//   registro FIELD=VALUE...   VALUE: tTEXT | mMONEY | dDATETIME  (its records, in order)
//   baixa CODE MONEY                                         (its quantities sold)
//   pendente CODE MONEY [RECNO:MONEY]...                     (a pending write-down and
//                                                              what each record got of it)
//   emcurso CODE RECNO BEFORE AFTER APPLIED                  (each record being written down)
//   fim
//
// STAGE is 1, 2 or 3 (TransferBatch::Stage). "fim" ends a complete text; a
// text without it, or with any line not of this form, is refused.
//
// The file is a log of such texts (journal_log.h). Earlier versions wrote
// the text alone as the whole file (with at most one "emcurso" line); such a
// file is still read, so that a shop updating the monitor in the middle of
// a transfer loses nothing, and the first save replaces it with a log.
#pragma once

#include <memory>
#include <string>

#include "bridge/journal_log.h"
#include "bridge/run_state.h"

namespace veltrix {

// The journal's path in a data directory.
std::string JournalPath(const std::string& data_directory);

// The durable part of `state` as journal text.
std::string JournalText(const RunState& state);
// Reads journal text into `state` (lote, listaBaixa, baixasEmCurso); raises
// std::runtime_error naming the first bad line.
void ParseJournal(const std::string& text, RunState& state);

// The journal of one data directory as a process keeps it: the file stays
// open from the first save on, and each save appends to it.
class TransferJournal {
 public:
  // Points the journal at `path`; a file open before is let go.
  void SetPath(const std::string& path);
  // Saves the durable part of `state`, or removes the file when nothing is
  // pending. Raises EQxDBFIoError with the system's reason.
  void Save(const RunState& state);

 private:
  std::unique_ptr<JournalLog> log_;
};

// Writes the journal of `state` to `path` as a new file, or removes it when
// nothing is pending.
void SaveJournal(const std::string& path, const RunState& state);
// Loads the journal at `path` into `state`; false when there is none.
// Raises std::runtime_error for a file it cannot read as a journal.
bool LoadJournal(const std::string& path, RunState& state);

}  // namespace veltrix
