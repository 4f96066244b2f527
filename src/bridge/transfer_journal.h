// The transfer journal: the part of the run state that must outlive the
// process (the sales transfer in progress, the pending stock write-downs
// and the product record being written down), in one small file beside the
// legacy tables, <data directory>/veltrix-monitor.journal.
//
// It is rewritten whole and flushed to disk (durable_file.h) before each
// step that changes a legacy table or the point-of-sale database, and
// removed when nothing is pending. A process killed at any moment leaves
// either the state before or the state after a rewrite; the next start reads
// it and finishes the work from there.
//
// Format: text lines, fields separated by one blank. Text values are
// escaped: every byte outside "0-9 A-Z a-z , . _ -" is written as %XX (two
// hexadecimal digits), an empty text as "%". Money is its whole count of
// ten-thousandths, a date-time its days since 30/12/1899 in full precision.
//
//   veltrix-monitor-journal 1
//   lote STAGE PEDIDO_ANTES PEDIDO_DEPOIS REGISTROS_ANTES    (at most one)
//   venda NOTA PEDIDO                                        (each sale of the batch)
//   registro FIELD=VALUE...   VALUE: tTEXT | mMONEY | dDATETIME  (its records, in order)
//   baixa CODE MONEY                                         (its quantities sold)
//   pendente CODE MONEY [RECNO:MONEY]...                     (a pending write-down and
//                                                              what each record got of it)
//   emcurso CODE RECNO BEFORE AFTER APPLIED                  (at most one)
//   fim
//
// STAGE is 1, 2 or 3 (TransferBatch::Stage). "fim" ends a complete file; a
// file without it, or with any line not of this form, is refused.
#pragma once

#include <string>

#include "bridge/run_state.h"

namespace veltrix {

// The journal's path in a data directory.
std::string JournalPath(const std::string& data_directory);

// The durable part of `state` as journal text.
std::string JournalText(const RunState& state);
// Reads journal text into `state` (lote, listaBaixa, baixaEmCurso); raises
// std::runtime_error naming the first bad line.
void ParseJournal(const std::string& text, RunState& state);

// Writes the journal of `state` to `path`, or removes it when nothing is
// pending. Raises std::system_error with the system's reason.
void SaveJournal(const std::string& path, const RunState& state);
// Loads the journal at `path` into `state`; false when there is none.
bool LoadJournal(const std::string& path, RunState& state);

}  // namespace veltrix
