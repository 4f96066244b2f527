// qxdbf index create and qxdbf reindex as the administrator runs them; and
// a rebuild of an index another reader holds open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dbf/dbf_ntx.h"
#include "expr/table_filter.h"
#include "ntx/ntx_indexes.h"
#include "ntx_file_check.h"
#include "ntx_fixture.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

// Joins a name onto the fixture directory. Tests copy a fixture into a TempDir before any command
// writes to it.
std::string Fixture(const std::string& name) { return std::string(expr_test::kNtxFixtures) + "/" + name; }

// Gives the fixture index's (record number, key) pairs in tree order, as LoadNtxKeys reads them. A
// built file must match both the keys and their order to compare equal.
std::vector<std::pair<uint32_t, std::string>> FixtureEntries(const std::string& name) {
  std::vector<std::pair<uint32_t, std::string>> e;
  for (const auto& [recno, key] : expr_test::LoadNtxKeys(name).in_order) e.emplace_back(recno, key);
  return e;
}

// A rebuild that keeps the same inode wrote into the existing file rather than putting a new file
// in its place. The result of stat is not checked, so a path that cannot be read yields the zeroed
// st_ino.
ino_t Inode(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

// Four indexes, each built with every named method and with no method at all, must each equal the
// fixture the other program wrote, entry for entry.
TEST(QxdbfIndexCreate, EveryMethodBuildsTheFixtureIndexesEntries) {
  qxdbf_test::TempDir dir;
  fs::copy_file(Fixture("produtos.dbf"), dir.File("produtos.dbf"));
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"nome", {"--key", "UPPER(NOME)"}},
      {"dcodigo", {"--key", "CODIGO", "--descend"}},
      {"ativos", {"--key", "NOME", "--for", "ATIVO"}},
      {"grupo", {"--key", "GRUPO", "--unique"}},
  };
  for (const auto& [name, options] : cases) {
    const auto fixture = FixtureEntries(name);
    // The empty string adds no --method option, so the default builder is checked alongside the
    // named ones.
    for (const char* method : {"", "insert", "compact", "quick", "redblack", "avl", "trie", "merge", "merge4", "merge8"}) {
      // The quick method with --unique is refused with status 1, as
      // BadArgumentsAreRefusedWithoutAFile expects, so that pair is left out here.
      if (name == "grupo" && std::string(method) == "quick") continue;
      SCOPED_TRACE(name + " " + method);
      std::vector<std::string> args = {"index", "create", dir.File("produtos.dbf"), dir.File("x.ntx")};
      args.insert(args.end(), options.begin(), options.end());
      if (*method != '\0') args.insert(args.end(), {"--method", method});
      int status = -1;
      // A successful create prints nothing on standard output.
      EXPECT_EQ(qxdbf_test::CliOutput(args, status), std::vector<std::string>{});
      ASSERT_EQ(status, 0);
      // Every round rebuilds the same x.ntx. An empty fault means the file check found the tree
      // sound before its entries are compared.
      const ntx_test::NtxFileContents built = ntx_test::ReadNtxFile(dir.File("x.ntx"));
      EXPECT_EQ(built.fault, "");
      EXPECT_EQ(built.entries, fixture);
    }
  }
}

// Status 2 marks arguments that do not parse, and status 1 marks a failure after parsing. Neither
// kind may leave x.ntx behind.
TEST(QxdbfIndexCreate, BadArgumentsAreRefusedWithoutAFile) {
  qxdbf_test::TempDir dir;
  fs::copy_file(Fixture("produtos.dbf"), dir.File("produtos.dbf"));
  const std::string table = dir.File("produtos.dbf"), ntx = dir.File("x.ntx");
  const std::vector<std::pair<std::vector<std::string>, int>> cases = {
      {{"index", "create", table, ntx}, 2},                                   // no key
      {{"index", "create", table, ntx, "--key", "NOME", "--method", "x"}, 2},  // unknown method
      {{"index", "create", table, ntx, "--key", "NOME +"}, 1},                // key does not compile
      {{"index", "create", table, ntx, "--key", "GRUPO", "--unique", "--method", "quick"}, 1},
      {{"index", "create", dir.File("none.dbf"), ntx, "--key", "NOME"}, 1},
  };
  for (const auto& [args, expected] : cases) {
    int status = -1;
    qxdbf_test::CliOutput(args, status);
    // The last argument names the failing case in the message.
    EXPECT_EQ(status, expected) << args.back();
    EXPECT_FALSE(fs::exists(ntx));
  }
}

// nome.ntx is intact and dcodigo.ntx has lost its pages. One reindex of both must give the fixture
// entries back, and nome.ntx must keep its inode.
TEST(QxdbfReindex, RebuildsInPlaceAndReplacesAFileThatNoLongerOpens) {
  qxdbf_test::TempDir dir;
  fs::copy_file(Fixture("produtos.dbf"), dir.File("produtos.dbf"));
  fs::copy_file(Fixture("nome.ntx"), dir.File("nome.ntx"));
  fs::copy_file(Fixture("dcodigo.ntx"), dir.File("dcodigo.ntx"));
  const ino_t inode = Inode(dir.File("nome.ntx"));
  // dcodigo.ntx keeps its header; its pages are gone.
  std::vector<uint8_t> bytes = qxdbf_test::ReadAll(dir.File("dcodigo.ntx"));
  // Every byte from offset 1024 to the end is overwritten, so only the leading bytes survive.
  std::fill(bytes.begin() + 1024, bytes.end(), 0xEE);
  qxdbf_test::WriteAll(dir.File("dcodigo.ntx"), bytes);
  int status = -1;
  qxdbf_test::CliOutput({"reindex", dir.File("produtos.dbf"), dir.File("nome.ntx"), dir.File("dcodigo.ntx")}, status);
  ASSERT_EQ(status, 0);
  // The same inode shows nome.ntx was rewritten in place.
  EXPECT_EQ(Inode(dir.File("nome.ntx")), inode);
  for (const char* name : {"nome", "dcodigo"}) {
    const ntx_test::NtxFileContents built = ntx_test::ReadNtxFile(dir.File(std::string(name) + ".ntx"));
    EXPECT_EQ(built.fault, "") << name;
    EXPECT_EQ(built.entries, FixtureEntries(name)) << name;
  }
  // The descending order survives, so reindex took it from the damaged file's header.
  EXPECT_TRUE(ntx_test::ReadNtxFile(dir.File("dcodigo.ntx")).header.descend);
  // Once more by inserts into a growing tree, still in place.
  qxdbf_test::CliOutput({"reindex", dir.File("produtos.dbf"), dir.File("nome.ntx"), "--method", "insert"}, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(Inode(dir.File("nome.ntx")), inode);
  EXPECT_EQ(ntx_test::ReadNtxFile(dir.File("nome.ntx")).entries, FixtureEntries("nome"));
  // verify checks both rebuilt files against the table, and status 0 means both agree with it.
  qxdbf_test::CliOutput({"index", "verify", dir.File("produtos.dbf"), dir.File("nome.ntx"), dir.File("dcodigo.ntx")},
                        status);
  EXPECT_EQ(status, 0);
}

// Another reader keeps its open file: after the rebuild its next walk sees
// the new tree (the header's version changed), never a mix.
TEST(NtxRebuild, AReaderHoldingTheFileSeesTheRebuiltIndex) {
  // reader and writer are two separate table objects on the same table and index files, each with
  // its own open handle.
  qxdbf_test::TempDir dir;
  fs::copy_file(Fixture("produtos.dbf"), dir.File("produtos.dbf"));
  fs::copy_file(Fixture("codigo.ntx"), dir.File("codigo.ntx"));
  qxexpr::RegisterTableFilters();
  qxdbf::TQxDBFNTX reader, writer;
  for (qxdbf::TQxDBFNTX* t : {&reader, &writer}) {
    t->SetDBFFileName(dir.File("produtos.dbf"));
    t->AccessMode().SetAccessMode(0x42);
    qxntx::Indexes(*t).Add(dir.File("codigo.ntx"));
    t->SetIndexName("codigo");
    t->Open();
  }
  qxntx::TQxNTXIndex& seen = *qxntx::Indexes(reader).Find("codigo");
  // first is the reader's first record while the index still runs in ascending code order.
  const int32_t first = seen.FirstRecNo();
  // The header version before the rebuild; the test requires the rebuild to change it.
  const uint16_t version = ntx_test::ReadNtxFile(dir.File("codigo.ntx")).header.version;
  // The writer's copy now indexes the codes descending.
  qxntx::TQxNTXIndex& rebuilt = *qxntx::Indexes(writer).Find("codigo");
  rebuilt.SetDesc(true);
  // The writer rebuilds the file descending with the Merge8Path sorter while the reader's handle
  // stays open.
  rebuilt.CreateIndexUsingSorter(qxntx::TQxSorterClass::Merge8Path, true);
  const ntx_test::NtxFileContents file = ntx_test::ReadNtxFile(dir.File("codigo.ntx"));
  EXPECT_EQ(file.fault, "");
  EXPECT_NE(file.header.version, version);
  // Without reopening, the reader's next walk starts at the rebuilt file's first entry, which
  // differs from the old ascending first.
  EXPECT_EQ(seen.FirstRecNo(), static_cast<int32_t>(file.entries.front().first));
  EXPECT_NE(seen.FirstRecNo(), first);
}

}  // namespace
