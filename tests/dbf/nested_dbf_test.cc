// A table kept in a memo of its parent's record: created on first open from
// the parent field's child definitions, saved back as the parent's memo on
// every post, read again by a later open; following its parent as it moves,
// opens and closes; its memo fields kept in the parent's memo file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbf/access_mode.h"
#include "dbf/data_link.h"
#include "dbf/errors.h"
#include "dbf/nested_dbf.h"
#include "test_util.h"

namespace {

using namespace qxdbf;
using qxdbf_test::TempDir;

// A parent table with an ID and a nested table ITENS (QTD, NOME and, with
// `with_memo`, a memo field OBS).
std::string CreateParent(const TempDir& dir, xBaseVersion version, bool with_memo = false) {
  const std::string path = dir.File("pedidos.dbf");
  TQxSmartDBF table;
  table.SetDBFFileName(path);
  table.SetDbfVersion(version);
  table.DBFFieldDefs().Add("ID", 'N', 3);
  TQxDBFFieldDef& items = table.DBFFieldDefs().Add("ITENS", 'E', 0);
  items.Setextend_type(dbftDBFDataSet);
  items.DBFFieldDefs().Add("QTD", 'N', 4);
  items.DBFFieldDefs().Add("NOME", 'C', 10);
  if (with_memo) items.DBFFieldDefs().Add("OBS", 'M', 10);
  table.CreateTable();
  return path;
}

const xBaseVersion kVersions[] = {xBaseIII, xBaseIV, xBaseV, xBaseVII, xVisualFoxPro};

void OpenShared(TQxSmartDBF& table, const std::string& path) {
  table.SetDBFFileName(path);
  table.AccessMode().SetAccessMode(kReadWriteShared);
  table.Open();
}

TEST(NestedDBF, CreatedOnFirstOpenSavedIntoItsParentAndReadBack) {
  for (const xBaseVersion version : kVersions) {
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

void OpenNested(TQxNestedDBF& items, TQxSmartDBF& parent) {
  items.AccessMode().SetAccessMode(kReadWriteShared);
  items.SetDataSetField(&parent, &parent.FieldByName("ITENS"));
  items.Open();
}

std::vector<std::string> Names(TQxNestedDBF& items) {
  std::vector<std::string> names;
  for (items.First(); !items.Eof(); items.Next()) names.push_back(items.FieldByName("NOME").AsString());
  return names;
}

void AddItem(TQxNestedDBF& items, const std::string& name) {
  items.Append();
  items.FieldByName("NOME").SetAsString(name);
  items.Post();
}

// Two orders with their items; the nested table is left open on order 1.
void FillTwoOrders(TQxSmartDBF& parent, TQxNestedDBF& items) {
  for (int id : {1, 2}) {
    parent.Append();
    parent.FieldByName("ID").SetAsInteger(id);
    parent.Post();
  }
  parent.First();
  OpenNested(items, parent);
  AddItem(items, "PAO");
  parent.Next();
  AddItem(items, "LEITE");
  AddItem(items, "CAFE");
  parent.First();
}

TEST(NestedDBF, FollowsItsParentAcrossMovesClosesAndOpens) {
  TempDir dir;
  const std::string path = CreateParent(dir, xBaseIII);
  TQxSmartDBF parent;
  OpenShared(parent, path);
  TQxNestedDBF items;
  FillTwoOrders(parent, items);
  EXPECT_EQ(Names(items), (std::vector<std::string>{"PAO       "}));
  parent.Next();
  EXPECT_EQ(Names(items), (std::vector<std::string>{"LEITE     ", "CAFE      "}));
  parent.SetRecNo(1);
  EXPECT_EQ(Names(items), (std::vector<std::string>{"PAO       "}));

  // An edit the parent's move interrupts is kept in the record it belongs to.
  items.Edit();
  items.FieldByName("NOME").SetAsString("BROA");
  parent.Next();
  EXPECT_EQ(Names(items), (std::vector<std::string>{"LEITE     ", "CAFE      "}));
  parent.Prior();
  EXPECT_EQ(Names(items), (std::vector<std::string>{"BROA      "}));

  // Closed with its parent, open again on the record the parent opens on.
  parent.Close();
  EXPECT_FALSE(items.Active());
  EXPECT_EQ(items.DataSetField(), nullptr);
  EXPECT_THROW(items.Open(), EQxDBFError);
  parent.Open();
  ASSERT_TRUE(items.Active());
  EXPECT_EQ(Names(items), (std::vector<std::string>{"BROA      "}));
}

// Hears the field changes of a table.
class FieldChangeLink : public TDataLink {
 public:
  std::vector<std::string> changed;

 protected:
  void RecordChanged(TField* field) override { changed.push_back(field->FieldName()); }
};

TEST(NestedDBF, FieldChangePassesToTheParentField) {
  TempDir dir;
  const std::string path = CreateParent(dir, xBaseIII);
  TQxSmartDBF parent;
  OpenShared(parent, path);
  TQxNestedDBF items;
  FillTwoOrders(parent, items);
  TDataSource source(&parent);
  FieldChangeLink link;
  link.SetDataSource(&source);
  parent.Edit();
  items.Edit();
  items.FieldByName("NOME").SetAsString("SAL");
  EXPECT_EQ(link.changed, (std::vector<std::string>{"ITENS"}));
  EXPECT_TRUE(parent.Modified());
  items.Post();
  parent.Post();
  parent.Close();
  parent.Open();
  EXPECT_EQ(Names(items), (std::vector<std::string>{"SAL       "}));
}

void SaveNote(TQxNestedDBF& items, const std::string& text) {
  items.SaveLobContent(items.FieldByName("OBS"), std::vector<uint8_t>(text.begin(), text.end()), false);
}

// A nested table's memos live in its parent's memo file.
TEST(NestedDBF, MemoFieldsAreKeptInTheParentsMemoFile) {
  for (const xBaseVersion version : {xBaseIII, xBaseIV, xVisualFoxPro}) {
    SCOPED_TRACE(VersionName(version));
    TempDir dir;
    const std::string path = CreateParent(dir, version, true);
    const std::string note(700, 'x');
    {
      TQxSmartDBF parent;
      OpenShared(parent, path);
      parent.Append();
      parent.FieldByName("ID").SetAsInteger(1);
      parent.Post();
      TQxNestedDBF items;
      OpenNested(items, parent);
      items.Append();
      items.FieldByName("NOME").SetAsString("PAO");
      SaveNote(items, note + "1");
      items.Post();
      items.Edit();
      SaveNote(items, note + "2");
      items.Post();
    }
    TQxSmartDBF parent;
    OpenShared(parent, path);
    TQxNestedDBF items;
    OpenNested(items, parent);
    ASSERT_EQ(items.RecordCount(), 1);
    std::vector<uint8_t> content;
    ASSERT_TRUE(items.LobContent(items.FieldByName("OBS"), content));
    EXPECT_EQ(std::string(content.begin(), content.end()), note + "2");
    EXPECT_FALSE(items.LobFileOpen());  // no memo file of its own
    EXPECT_TRUE(parent.LobFileOpen());
  }
}

}  // namespace
