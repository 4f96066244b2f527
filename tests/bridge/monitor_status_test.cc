// The status line a monitoring system reads: never-seen times as "-", the
// pending counts from the run state, the last error quoted, and the file
// replaced whole.
#include "bridge/monitor_status.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "test_util.h"

namespace veltrix {
namespace {

std::string Field(const std::string& line, const std::string& name) {
  const size_t at = line.find(name + "=");
  if (at == std::string::npos) return "(missing)";
  const size_t start = at + name.size() + 1;
  if (line[start] == '"') return line.substr(start, line.rfind('"') - start + 1);
  return line.substr(start, line.find_first_of(" \n", start) - start);
}

TEST(MonitorStatusTest, LineFromNotesAndRunState) {
  MonitorStatus status("");
  RunState state;
  std::string line = status.Line(state);
  EXPECT_EQ(line,
            "last_tick=- last_transfer=- pending_sales=0 pending_write_downs=0 last_error_time=- last_error=\"\"\n");

  status.NoteTick();
  status.NoteLogLine("02 Venda(s) Transferida(s) até o cupom nº 12 ( Buffer: 1 )");
  status.NoteLogLine("Erro(buscaNFCE): a \"quoted\" path C:\\VELTRIX");
  status.NoteLogLine("Conectado com o Banco de Dados");  // neither error nor transfer
  state.lote = TransferBatch{};
  state.lote->sales.resize(3);
  state.listaBaixa = {Item{"000001", Money{}}, Item{"000002", Money{}}};
  line = status.Line(state);
  EXPECT_NE(Field(line, "last_tick"), "-");
  EXPECT_EQ(Field(line, "last_tick").size(), 19u) << line;  // 2026-12-12T15:40:02
  EXPECT_NE(Field(line, "last_transfer"), "-");
  EXPECT_EQ(Field(line, "pending_sales"), "3");
  EXPECT_EQ(Field(line, "pending_write_downs"), "2");
  EXPECT_EQ(Field(line, "last_error"), "\"Erro(buscaNFCE): a \\\"quoted\\\" path C:\\\\VELTRIX\"");
  EXPECT_EQ(Field(line, "last_error_time").size(), 19u) << line;
}

// The start sequence's report of a missing legacy catalogue keeps the
// monitor from moving sales as surely as an error does.
TEST(MonitorStatusTest, TheMissingCatalogueCountsAsAnError) {
  MonitorStatus status("");
  status.NoteLogLine("Banco de dados do Veltrix /srv/loja não encontrado (0)");
  EXPECT_EQ(Field(status.Line(RunState{}), "last_error"), "\"Banco de dados do Veltrix /srv/loja não encontrado (0)\"");
}

TEST(MonitorStatusTest, WritesTheFileWholeAndReportsAFolderItCannotWrite) {
  qxdbf_test::TempDir dir;
  MonitorStatus status(dir.File("status"));
  RunState state;
  ASSERT_TRUE(status.Write(state));
  std::ifstream in(dir.File("status"));
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), status.Line(state));
  EXPECT_FALSE(qxdbf_test::FileExists(dir.File("status.new")));
  EXPECT_FALSE(MonitorStatus(dir.File("missing/status")).Write(state));
}

}  // namespace
}  // namespace veltrix
