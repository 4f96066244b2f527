// A table kept in a memo of its parent's record: created on first open from
// the parent field's child definitions, saved back as the parent's memo on
// every post, read again by a later open.
#include <gtest/gtest.h>

#include <string>

#include "dbf/access_mode.h"
#include "dbf/nested_dbf.h"
#include "test_util.h"

namespace {

using namespace qxdbf;
using qxdbf_test::TempDir;

std::string CreateParent(const TempDir& dir, xBaseVersion version) {
  const std::string path = dir.File("pedidos.dbf");
  TQxSmartDBF table;
  table.SetDBFFileName(path);
  table.SetDbfVersion(version);
  table.DBFFieldDefs().Add("ID", 'N', 3);
  TQxDBFFieldDef& items = table.DBFFieldDefs().Add("ITENS", 'E', 0);
  items.Setextend_type(dbftDBFDataSet);
  items.DBFFieldDefs().Add("QTD", 'N', 4);
  items.DBFFieldDefs().Add("NOME", 'C', 10);
  table.CreateTable();
  return path;
}

void OpenShared(TQxSmartDBF& table, const std::string& path) {
  table.SetDBFFileName(path);
  table.AccessMode().SetAccessMode(kReadWriteShared);
  table.Open();
}

TEST(NestedDBF, CreatedOnFirstOpenSavedIntoItsParentAndReadBack) {
  for (const xBaseVersion version : {xBaseIII, xBaseIV}) {
    SCOPED_TRACE(VersionName(version));
    TempDir dir;
    const std::string path = CreateParent(dir, version);
    {
      TQxSmartDBF parent;
      OpenShared(parent, path);
      parent.Append();
      parent.FieldByName("ID").SetAsInteger(1);
      parent.Post();
      EXPECT_TRUE(parent.FieldByName("ITENS").IsNull());
      TQxNestedDBF items;
      items.AccessMode().SetAccessMode(kReadWriteShared);
      items.SetDataSetField(&parent, &parent.FieldByName("ITENS"));
      items.Open();
      ASSERT_EQ(items.FieldCount(), 2);
      EXPECT_EQ(items.Fields(1).FieldName(), "NOME");
      EXPECT_EQ(items.RecordCount(), 0);
      for (const char* name : {"PAO", "LEITE"}) {
        items.Append();
        items.FieldByName("QTD").SetAsInteger(static_cast<int32_t>(std::string(name).size()));
        items.FieldByName("NOME").SetAsString(name);
        items.Post();
      }
      EXPECT_FALSE(parent.FieldByName("ITENS").IsNull());
      items.Close();
    }
    TQxSmartDBF parent;
    OpenShared(parent, path);
    TQxNestedDBF items;
    items.AccessMode().SetAccessMode(kReadWriteShared);
    items.SetDataSetField(&parent, &parent.FieldByName("ITENS"));
    items.Open();
    ASSERT_EQ(items.RecordCount(), 2);
    items.Last();
    EXPECT_EQ(items.FieldByName("NOME").AsString(), "LEITE     ");
    EXPECT_EQ(items.FieldByName("QTD").AsInteger(), 5);
  }
}

}  // namespace
