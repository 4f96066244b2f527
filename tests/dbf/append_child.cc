// A second program for the write tests: appends COUNT records to a table,
// each naming its writer and its sequence number, through the same open
// and locks as the bridge.
//
//   append_child FILE WRITER COUNT [MODE [hold]]
//
// MODE is the packed access mode of the open (66, shared, by default). With
// "hold" the program prints "posted COUNT" after the last post and keeps
// the table open, without closing it, for up to a minute: the test ends it
// meanwhile, as a crash or a power cut would.
//
// Exit status 0 when every append was posted, 1 on the first failure (its
// message on standard error), 2 on wrong arguments.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "dbf/dbf_ntx.h"

int main(int argc, char** argv) {
  if (argc < 4 || argc > 6) return 2;
  const int writer = std::atoi(argv[2]);
  const int count = std::atoi(argv[3]);
  const uint32_t mode = argc >= 5 ? static_cast<uint32_t>(std::atoi(argv[4])) : qxdbf::kReadWriteShared;
  const bool hold = argc == 6 && std::strcmp(argv[5], "hold") == 0;
  if (argc == 6 && !hold) return 2;
  try {
    qxdbf::TQxDBFNTX table;
    table.SetDBFFileName(argv[1]);
    table.AccessMode().SetAccessMode(mode);
    table.Open();
    qxdbf::TField& who = table.FieldByName("WRITER");
    qxdbf::TField& seq = table.FieldByName("SEQ");
    qxdbf::TField& text = table.FieldByName("TEXT");
    for (int i = 1; i <= count; ++i) {
      table.Append();
      who.SetAsInteger(writer);
      seq.SetAsInteger(i);
      text.SetAsString("writer " + std::to_string(writer) + " record " + std::to_string(i));
      table.Post();
    }
    if (hold) {
      std::printf("posted %d\n", count);
      std::fflush(stdout);
      for (int i = 0; i < 600; ++i) ::usleep(100000);
    }
    table.Close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
