// A second program for the memo tests: appends COUNT records to a table
// with a memo field TEXTO, each with its own memo, while the test runs
// another copy of it on the same table.
//
//   memo_writer_child FILE TAG COUNT
//
// Record ID TAG * 10000 + i gets MemoText(TAG, i) (memo_text.h). Exit
// status 0 when all were written, 1 on an error (printed), 2 for wrong
// arguments.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "dbf/access_mode.h"
#include "dbf/smart_dbf.h"
#include "memo_child_text.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const int tag = std::atoi(argv[2]);
  const int count = std::atoi(argv[3]);
  try {
    qxdbf::TQxSmartDBF table;
    table.SetDBFFileName(argv[1]);
    table.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
    table.SetLockProtocol(qxdbf::lpClipperLock);
    table.SetLobLockProtocol(qxdbf::lpClipperLock);
    table.SetWaitBusyRes(60000);
    table.Open();
    for (int i = 0; i < count; ++i) {
      table.Append();
      table.FieldByName("ID").SetAsInteger(tag * 10000 + i);
      const std::string text = qxdbf_test::MemoChildText(tag, i);
      table.SaveLobContent(table.FieldByName("TEXTO"), std::vector<uint8_t>(text.begin(), text.end()), false);
      table.Post();
    }
    table.Close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
