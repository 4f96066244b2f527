// libFuzzer target: arbitrary bytes as an NTX file of a small real table,
// opened, walked both ways through the table and searched, verified, and
// changed by adding and deleting keys (then verified again).
//
// Input: the file's bytes. The seeds are small valid indexes on K (keys
// of 10 bytes), so mutations reach the pages as well as the header.
// Expected failures are the engine's errors (a damaged file, a key
// expression that does not compile); anything else (a crash, a sanitizer
// report, another exception, a walk that does not end) is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dbf/dbf_ntx.h"
#include "dbf/errors.h"
#include "ntx/ntx_indexes.h"

namespace {

struct FuzzTable {
  std::string dir;
  qxdbf::TQxDBFNTX table;
  qxntx::TQxNTXIndex* index = nullptr;

  FuzzTable() {
    char pattern[] = "/tmp/ntx_fuzz_XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    dir = pattern;
    table.SetDBFFileName(dir + "/fuzz.dbf");
    table.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
    table.SetWaitBusyRes(1);
    table.DBFFieldDefs().Add("K", 'C', 10);
    table.SetCreateNow(true);
    table.Open();
    for (int i = 0; i < 30; ++i) {
      table.Append();
      table.FieldByName("K").SetAsString("K" + std::to_string((i * 7) % 30));
      table.Post();
    }
    index = &qxntx::Indexes(table).Add(dir + "/fuzz.ntx");
    index->LimitPages().LimitPagesType = qxntx::lbtLimited;
    index->LimitPages().LimitBuffers = 8;
    index->LimitPages().PagesPerBuffer = 1;
  }
  ~FuzzTable() {
    table.Close();
    ::unlink((dir + "/fuzz.dbf").c_str());
    ::unlink((dir + "/fuzz.ntx").c_str());
    ::rmdir(dir.c_str());
  }
};

FuzzTable& Fuzz() {
  static FuzzTable fuzz_table;
  return fuzz_table;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzTable& fuzz = Fuzz();
  WriteFile(fuzz.dir + "/fuzz.ntx", data, size);
  qxdbf::TQxDBFNTX& table = fuzz.table;
  try {
    fuzz.index->Open();
    fuzz.index->SetActive(true);
    for (table.First(); !table.Eof(); table.Next()) {
    }
    for (table.Last(); !table.Bof(); table.Prior()) {
    }
    table.SetRecNo(7);
    fuzz.index->SeekKey("K1", true, 0, false);
    fuzz.index->SeekKey("K2        ", false, 0, true);
    std::string key;
    int32_t recno = 0;
    fuzz.index->GetLastKey(key, recno);
    if (fuzz.index->GoFirst() == 0) fuzz.index->GoNext();
    if (fuzz.index->GoLast() == 0) fuzz.index->GoPrior();
  } catch (const qxdbf::EQxDBFError&) {
  }
  try {
    if (fuzz.index->IsOpen()) fuzz.index->VerifyIndex();
  } catch (const qxdbf::EQxDBFError&) {
  }
  try {
    if (fuzz.index->IsOpen()) {
      for (int i = 0; i < 40; ++i) fuzz.index->AddKey("K" + std::to_string(i % 13), 31 + i);
      for (int i = 0; i < 40; i += 2) fuzz.index->DeleteKey("K" + std::to_string(i % 13), 31 + i);
      fuzz.index->SetDeleteKeyStyle(qxntx::dksRuduruDevidor);
      for (int i = 1; i < 40; i += 2) fuzz.index->DeleteKey("K" + std::to_string(i % 13), 31 + i);
      fuzz.index->SetDeleteKeyStyle(qxntx::dksClipper);
      fuzz.index->VerifyIndex();
    }
  } catch (const qxdbf::EQxDBFError&) {
  }
  fuzz.index->SetActive(false);
  fuzz.index->Close();
  return 0;
}
