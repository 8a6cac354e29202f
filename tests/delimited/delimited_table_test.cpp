/*
 * Tests TDelimitedTable, a dataset over a delimited text file that takes its field names from the
 * first line or from Schema. Edits are held in memory until Close writes the file back with CR LF
 * line ends; a table closed without changes writes nothing. Bookmark numbers are line positions
 * that count the schema line, so the first record is 2, and each new record takes the next unused
 * number. The helpers print fields as "name:size" and rows as "bookmark:v1|v2" separated by
 * spaces, with "~" for a field that has no value. The last test covers the fixed-column base table
 * on its own.
 */
#include "delimited/delimited_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "delimited/table_helpers.h"
#include "delimited/test_files.h"

namespace varkelo {
namespace {

using test::AllRows;
using test::ConfigureLikeWizard;
using test::CurrentRow;
using test::ErrorOf;
using test::FieldList;
using test::FileMode;
using test::Listing;
using test::ReadBytes;
using test::TTempFolder;

// A schema line of seven names and two records; Backup has an empty pass and a port of 0.
const std::string kServers =
    "descr,host,port,user,pass,database,dbtype\r\n"
    "Main,db1,5432,u1,p1,sales,postgresql\r\n"
    "Backup,db2,0,u2,,stock,mssql\r\n";

TEST(DelimitedTable, OpensFilesOfEveryShape) {
  struct Case {
    const char* what;
    std::optional<std::string> content;  // none: the file is missing
    bool firstLineAsSchema;
    std::vector<std::string> schema;
    char delimiter;
    std::string fields;
    std::string rows;
    bool firstLineAsSchemaAfter;
  };
  // Without readable names, the table falls back to one "Line" field and turns FirstLineAsSchema
  // off; given names in Schema keep it on. A Schema entry "a=1" fixes that field's size, cutting
  // "12" to "1". An empty name in the first line is dropped, and fewer or more values than names
  // still load.
  const Case cases[] = {
      {"schema line", "a,b\r\n1,2\r\n3,4\r\n", true, {}, ',', "a:3 b:3", "2:1|2 3:3|4", true},
      {"CR only", "a,b\r1,2\r3,4\r", true, {}, ',', "a:3 b:3", "2:1|2 3:3|4", true},
      {"LF only", "a,b\n1,2\n3,4", true, {}, ',', "a:3 b:3", "2:1|2 3:3|4", true},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "a,b\r\n1,2",
       true,
       {},
       ',',
       "\xEF\xBB\xBF"
       "a:6 b:6",
       "2:1|2",
       true},
      {"fewer and more values", "a,b\r\n1\r\n1,2,3", true, {}, ',', "a:5 b:5", "2:1| 3:1|2", true},
      {"quotes", "a,b\r\n\"x,y\",\"q\"\"r\"", true, {}, ',', "a:12 b:12", "2:x,y|q\"r", true},
      {"blank delimiter", "a\tb\tc\r\n1\t\t3", true, {}, '\t', "a:5 b:5 c:5", "2:1|3|", true},
      {"empty name dropped", "a,,b\r\n1,2,3", true, {}, ',', "a:5 b:5", "2:1|2", true},
      {"empty file", "", true, {}, ',', "Line:250", "", false},
      {"missing file", std::nullopt, true, {}, ',', "Line:250", "", false},
      {"blank first line", " \r\nabc", true, {}, ',', "Line:3", "1: 2:abc", false},
      {"no schema line", "1,2\r\n3,4", false, {}, ',', "Field1:3 Field2:3", "1:1|2 2:3|4", false},
      {"sizes from Schema", "12,345", false, {"a=1", "b"}, ',', "a:1 b:6", "1:1|345", false},
      {"schema line for an empty file", "", true, {"a", "b"}, ',', "a:3 b:3", "", true},
  };
  for (const Case& c : cases) {
    TTempFolder folder;
    // A missing file is expected to read back as empty after Close, because opening creates it.
    const std::string path = c.content ? folder.Write("t.csv", *c.content) : folder.File("t.csv");
    TDelimitedTable table;
    ConfigureLikeWizard(table, path);
    table.SetFirstLineAsSchema(c.firstLineAsSchema);
    table.SetSchema(c.schema);
    table.SetDelimiter(c.delimiter);
    int scrolls = 0;
    // Opening scrolls once onto the first record, and not at all when there are no rows.
    table.AfterScroll = [&scrolls](TDataSet&) { ++scrolls; };
    table.Open();
    EXPECT_EQ(FieldList(table), c.fields) << c.what;
    EXPECT_EQ(scrolls, c.rows.empty() ? 0 : 1) << c.what;
    EXPECT_EQ(AllRows(table), c.rows) << c.what;
    EXPECT_EQ(table.FirstLineAsSchema(), c.firstLineAsSchemaAfter) << c.what;
    table.Close();
    EXPECT_EQ(ReadBytes(path), c.content.value_or(""))
        << c.what << ": closing unchanged writes nothing";
  }
}

TEST(DelimitedTable, ServesTheWizardsConnectionList) {
  TTempFolder folder;
  TDelimitedTable table;
  ConfigureLikeWizard(table, folder.Write("servers.csv", kServers));
  table.Open();
  EXPECT_EQ(table.RecordCount(), 2);
  EXPECT_EQ(table.RecNo(), 2);  // bookmark numbers count the schema line
  EXPECT_EQ(table.FieldByName("host").AsString(), "db1");
  EXPECT_EQ(table.FieldByName("port").AsInteger(), 5432);
  // Field lookup ignores case: "PASS" finds "pass".
  EXPECT_EQ(table.FieldByName("PASS").AsString(), "p1");
  EXPECT_EQ(table.FieldByName("descr").DataType(), ftString);
  table.Next();
  EXPECT_EQ(CurrentRow(table), "3:Backup|db2|0|u2||stock|mssql");
  EXPECT_EQ(ErrorOf([&] { table.FieldByName("schema"); }), "dbsrv : Field not found : \"schema\"");
  // Backup's empty pass cannot be read as an integer.
  EXPECT_EQ(ErrorOf([&] { table.FieldByName("pass").AsInteger(); }), "\"\" is an invalid integer");
  table.SetRecNo(1);  // line 0 is the schema line: lands on the first record
  EXPECT_EQ(table.RecNo(), 2);
  table.SetRecNo(3);
  EXPECT_EQ(table.FieldByName("descr").AsString(), "Backup");
}

TEST(DelimitedTable, MissingFileIsCreatedEmptyOrRefused) {
  TTempFolder folder;
  const std::string path = folder.File("servers.csv");
  TDelimitedTable table;
  ConfigureLikeWizard(table, path);
  table.SetFileMustExist(true);
  EXPECT_EQ(ErrorOf([&] { table.Open(); }), "Unable to open file \"" + path + "\"");
  EXPECT_FALSE(table.Active());
  // A refused open creates no file.
  EXPECT_FALSE(std::filesystem::exists(path));

  table.SetFileMustExist(false);
  table.Open();
  EXPECT_EQ(ReadBytes(path), "");
  // An empty file has no names, so it gets only the "Line" field, and lookups of "descr" and
  // "port" fail. RecNo is -1 when there are no records.
  EXPECT_EQ(FileMode(path), 0600u);
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_EQ(table.RecNo(), -1);
  EXPECT_EQ(ErrorOf([&] { table.FieldByName("descr"); }), "dbsrv : Field not found : \"descr\"");
  table.AfterInsert = [](TDataSet& t) { t.FieldByName("port").SetAsInteger(0); };
  // The failure inside AfterInsert leaves the table in insert state. The first Delete then only
  // cancels the insert, and the second finds the table empty.
  EXPECT_EQ(ErrorOf([&] { table.Insert(); }), "dbsrv : Field not found : \"port\"");
  EXPECT_EQ(table.State(), dsInsert);
  EXPECT_EQ(ErrorOf([&] { table.Delete(); }), "(no error)");  // cancels the insert
  EXPECT_EQ(ErrorOf([&] { table.Delete(); }), "dbsrv : The dataset is empty");
}

// Inserted records go before the record current when the insert began and get
// the next bookmark number; numbers are never reused while the table is open.
TEST(DelimitedTable, InsertsDeletesAndBookmarkNumbers) {
  TTempFolder folder;
  const std::string original = "name\r\nr1\r\nr2\r\nr3\r\n";
  const std::string path = folder.Write("t.csv", original);
  TDelimitedTable table;
  ConfigureLikeWizard(table, path);
  table.Open();
  table.Next();
  table.Insert();
  table.FieldByName("name").SetAsString("new");
  table.Post();
  EXPECT_EQ(CurrentRow(table), "5:new");
  EXPECT_EQ(ReadBytes(path), original) << "the file changes only at close";
  EXPECT_EQ(AllRows(table), "2:r1 5:new 3:r2 4:r3");

  table.First();
  // Deleting the first record leaves the cursor on the record that followed it.
  table.Delete();
  EXPECT_EQ(CurrentRow(table), "5:new");
  table.Last();
  table.Delete();  // the last line: the cursor goes to the new last line
  EXPECT_EQ(CurrentRow(table), "3:r2");
  table.Append();
  table.FieldByName("name").SetAsString("end");
  table.Post();
  // Append places the record last and numbers it 6; number 4, freed by the delete, is not reused.
  EXPECT_EQ(AllRows(table), "5:new 3:r2 6:end");
  EXPECT_EQ(table.RecordCount(), 3);
  table.Close();
  EXPECT_EQ(ReadBytes(path), "name\r\nnew\r\nr2\r\nend\r\n");
}

TEST(DelimitedTable, DeletingTheOnlyRecordKeepsTheSchemaLineFirst) {
  TTempFolder folder;
  const std::string path = folder.Write("t.csv", "a,b\r\nx,y\r\n");
  TDelimitedTable table;
  ConfigureLikeWizard(table, path);
  table.Open();
  table.Delete();
  EXPECT_TRUE(table.IsEmpty());
  EXPECT_EQ(table.RecordCount(), 0);
  table.Insert();
  table.FieldByName("b").SetAsString("z");
  table.Post();
  // Bookmark 2 was used by the deleted record, so the new one gets 3.
  EXPECT_EQ(CurrentRow(table), "3:|z");
  table.Close();
  EXPECT_EQ(ReadBytes(path), "a,b\r\n,z\r\n");

  // A schema line made from Schema reaches an empty file with the first record.
  const std::string empty = folder.Write("empty.csv", "");
  TDelimitedTable fresh;
  ConfigureLikeWizard(fresh, empty);
  fresh.SetSchema({"descr", "my host"});
  fresh.Open();
  fresh.Insert();
  fresh.FieldByName("my host").SetAsString("h");
  fresh.Post();
  fresh.Close();
  // The name "my host" is quoted because it holds a space; the schema line is written only
  // together with the first record.
  EXPECT_EQ(ReadBytes(empty), "descr,\"my host\"\r\n,h\r\n");
}

// Editing re-encodes only the posted line; the schema line and the other lines
// keep their bytes, and everything is written back with CR LF.
TEST(DelimitedTable, EditRewritesOnlyThePostedLine) {
  TTempFolder folder;
  const std::string path =
      folder.Write("t.csv", "descr , host,\"port\"\r  x ,y,extra,more\rA , B ,C,D\r");
  TDelimitedTable table;
  ConfigureLikeWizard(table, path);
  table.Open();
  EXPECT_EQ(FieldList(table), "descr:19 host:19 port:19");
  table.Last();
  table.Edit();
  table.FieldByName("host").SetAsString("H,1");
  table.Post();
  EXPECT_EQ(CurrentRow(table), "3:A|H,1|C");
  table.Close();
  // The second line keeps its blanks and extra values. The posted line is rebuilt from the fields:
  // "A" and "C" are trimmed, the extra "D" is dropped and "H,1" is quoted.
  EXPECT_EQ(ReadBytes(path), "descr , host,\"port\"\r\n  x ,y,extra,more\r\nA,\"H,1\",C\r\n");
}

TEST(DelimitedTable, CancelAndClosingDuringAnEditChangeNothing) {
  TTempFolder folder;
  const std::string path = folder.Write("t.csv", kServers);
  TDelimitedTable table;
  ConfigureLikeWizard(table, path);
  table.Open();
  table.Edit();
  table.FieldByName("host").SetAsString("changed");
  table.Cancel();
  EXPECT_EQ(table.FieldByName("host").AsString(), "db1");
  table.Insert();
  table.FieldByName("descr").SetAsString("never");
  table.Cancel();
  EXPECT_EQ(AllRows(table),
            "2:Main|db1|5432|u1|p1|sales|postgresql 3:Backup|db2|0|u2||stock|mssql");
  table.First();
  table.Edit();
  table.FieldByName("host").SetAsString("lost");
  // Closing during an edit discards the edit, so the file keeps its bytes.
  table.Close();
  EXPECT_EQ(ReadBytes(path), kServers);
}

// In a new record fields have no value until set; writing one turns every
// earlier field into empty text while later fields still have none.
TEST(DelimitedTable, NewRecordFieldsStartWithoutValue) {
  TTempFolder folder;
  TDelimitedTable table;
  ConfigureLikeWizard(table, folder.Write("servers.csv", kServers));
  table.AfterInsert = [](TDataSet& t) { t.FieldByName("port").SetAsInteger(0); };
  std::string seenByScroll;
  table.Open();
  // AfterScroll is set after Open, so only the scroll caused by Insert is recorded. That scroll
  // already shows the port set by AfterInsert and a bookmark of -1.
  table.AfterScroll = [&seenByScroll](TDataSet& t) { seenByScroll = CurrentRow(t); };
  table.Insert();
  EXPECT_EQ(seenByScroll, "-1:||0|~|~|~|~");
  // user has no value yet but fails like empty text.
  EXPECT_EQ(ErrorOf([&] { table.FieldByName("user").AsInteger(); }), "\"\" is an invalid integer");
  table.Post();
  // Posting gives every field empty text and the next bookmark number, 4.
  EXPECT_EQ(CurrentRow(table), "4:||0||||");
  EXPECT_FALSE(table.FieldByName("dbtype").IsNull());
}

TEST(DelimitedTable, TrimSpaceDecidesAboutTrailingSpaces) {
  TTempFolder folder;
  const std::string path = folder.Write("t.csv", "a,b\r\n  x  ,\"y \"\r\n");
  for (const bool trim : {true, false}) {
    TDelimitedTable table;
    ConfigureLikeWizard(table, path);
    table.SetTrimSpace(trim);
    table.Open();
    // Leading spaces go in either case. Without trimming, the value keeps the padding up to the
    // field's size, even for the quoted "y ".
    EXPECT_EQ(table.FieldByName("a").AsString(), trim ? "x" : "x         ");
    EXPECT_EQ(table.FieldByName("b").AsString(), trim ? "y" : "y         ");
  }
}

TEST(DelimitedTable, ErrorsOfTheTable) {
  TTempFolder folder;
  const std::string path = folder.Write("t.csv", kServers);
  TDelimitedTable table;
  ConfigureLikeWizard(table, path);
  table.SetReadOnly(true);
  table.Open();
  // Every setter except SetAllowMultiLine is refused on an open table.
  const std::string activeError = "Operation cannot be performed on an active dataset";
  EXPECT_EQ(ErrorOf([&] { table.SetFileName("x"); }), activeError);
  EXPECT_EQ(ErrorOf([&] { table.SetDelimiter(';'); }), activeError);
  EXPECT_EQ(ErrorOf([&] { table.SetFirstLineAsSchema(false); }), activeError);
  EXPECT_EQ(ErrorOf([&] { table.SetSchema({}); }), activeError);
  EXPECT_EQ(ErrorOf([&] { table.SetTrimSpace(false); }), activeError);
  EXPECT_EQ(ErrorOf([&] { table.SetFileMustExist(true); }), activeError);
  EXPECT_EQ(ErrorOf([&] { table.SetReadOnly(false); }), activeError);
  EXPECT_EQ(ErrorOf([&] { table.SetAllowMultiLine(true); }), "(no error)");
  // The unary plus turns each captureless lambda into a function pointer, so the braced list has a
  // single element type.
  for (const auto& operation : {+[](TDataSet& t) { t.Edit(); }, +[](TDataSet& t) { t.Insert(); },
                                +[](TDataSet& t) { t.Delete(); }}) {
    EXPECT_EQ(ErrorOf([&] { operation(table); }), "dbsrv : Dataset is read-only.");
  }
  EXPECT_EQ(ErrorOf([&] { table.FieldByName("host").SetAsString("x"); }),
            "dbsrv : Operation not allowed, dataset \"dbsrv\" is not in an edit or insert state.");
  table.Close();
  EXPECT_EQ(ReadBytes(path), kServers);

  table.SetReadOnly(false);
  table.Open();
  table.Edit();
  // A field marked read-only refuses writes even while the table is in edit state.
  table.FieldByName("host").SetReadOnly(true);
  EXPECT_EQ(ErrorOf([&] { table.FieldByName("host").SetAsString("x"); }),
            "Field host cannot be modified, it is read-only.");
}

TEST(DelimitedTable, RefusesFieldListsItCannotHold) {
  TTempFolder folder;
  std::string wide;
  for (int i = 0; i < 300; ++i) wide += "column" + std::to_string(i) + ",";
  wide += std::string(70000, 'x');
  struct Case {
    std::string content;
    std::vector<std::string> schema;
    bool firstLineAsSchema;
    std::string error;
  };
  const std::string path = folder.File("t.csv");
  // A schema entry needs a name before "=". In the second case, 300 short columns are followed by
  // a 70000-byte value. The expected 19726035 bytes equal 301 times 65535, above the limit of
  // 16777216.
  const Case cases[] = {
      {"x\r\n", {"a", "=5"}, false, "Field needs a name"},
      {wide + "\r\n",
       {},
       true,
       "Record too large: the 301 fields of \"" + path +
           "\" need 19726035 bytes per record (at most 16777216)"},
  };
  for (const Case& c : cases) {
    folder.Write("t.csv", c.content);
    TDelimitedTable table;
    ConfigureLikeWizard(table, path);
    table.SetSchema(c.schema);
    table.SetFirstLineAsSchema(c.firstLineAsSchema);
    EXPECT_EQ(ErrorOf([&] { table.Open(); }), c.error);
    EXPECT_FALSE(table.Active());
  }
}

// A failed write at close leaves the table closed and names the file.
TEST(DelimitedTable, FailedWriteBackNamesTheFile) {
  TTempFolder folder;
  const std::string path = folder.Write("t.csv", kServers);
  TDelimitedTable table;
  ConfigureLikeWizard(table, path);
  table.Open();
  table.Delete();
  std::filesystem::remove(path);
  // The record is deleted first, so Close must write the file back.
  std::filesystem::create_directory(path);  // a rename cannot replace a folder
  EXPECT_EQ(ErrorOf([&] { table.Close(); }), "Unable to create file \"" + path + "\"");
  EXPECT_FALSE(table.Active());
  // Only the folder named t.csv is left, so no temporary file remains beside it.
  EXPECT_EQ(Listing(folder.Path()), "t.csv ");
}

TEST(DelimitedTable, PublicOperationsRewriteTheStore) {
  TTempFolder folder;
  // The third line holds only a blank and a tab, and the file ends with an empty line.
  const std::string path = folder.Write("t.csv", "a,b\r\n1,2,3\r\n \t\r\n\"x\",  y  \r\n\r\n");
  TDelimitedTable table;
  ConfigureLikeWizard(table, path);
  table.Open();
  table.Next();
  table.Next();
  EXPECT_EQ(CurrentRow(table), "4:x|y");
  // The current record, bookmark 4, stays current after blank records are removed.
  table.RemoveBlankRecords();
  EXPECT_EQ(CurrentRow(table), "4:x|y");
  EXPECT_EQ(AllRows(table), "2:1|2 4:x|y");
  table.RemoveExtraColumns();
  // These operations write the file at once, without waiting for Close. The extra "3" is dropped
  // and the quotes and blanks around x and y are gone.
  EXPECT_EQ(ReadBytes(path), "a,b\r\n1,2\r\nx,y\r\n");

  const std::string copy = folder.File("copy.csv");
  table.SaveFileAs(copy);
  EXPECT_EQ(table.FileName(), copy);
  EXPECT_EQ(ReadBytes(copy), "a,b\r\n1,2\r\nx,y\r\n");
  EXPECT_EQ(FileMode(copy), 0600u);
  table.Close();
  EXPECT_EQ(ReadBytes(copy), "a,b\r\n1,2\r\nx,y\r\n");

  TDelimitedTable closed;
  EXPECT_EQ(ErrorOf([&] { closed.SaveFileAs(copy); }), "Dataset is not open");
}

TEST(DelimitedTable, FilterSeesLinePositions) {
  TTempFolder folder;
  TDelimitedTable table;
  ConfigureLikeWizard(table, folder.Write("t.csv", "n\r\na\r\nb\r\nc\r\nd\r\n"));
  std::vector<int> seen;
  // RecNo inside the filter reports line positions, so the first record is 2.
  table.OnFilterRecord = [&seen](TDataSet& t, bool& accept) {
    seen.push_back(t.RecNo());
    accept = t.FieldByName("n").AsString() != "b" && t.FieldByName("n").AsString() != "c";
  };
  table.SetFiltered(true);
  table.Open();
  EXPECT_EQ(AllRows(table), "2:a 5:d");
  table.Last();
  // Prior skips the filtered b and c and lands on a.
  table.Prior();
  EXPECT_EQ(CurrentRow(table), "2:a");
  EXPECT_EQ(seen.front(), 2);
}

// A grid reading other records while a record is being inserted must not move
// the place the new record goes to.
TEST(DelimitedTable, GridScanDuringInsertKeepsThePlace) {
  TTempFolder folder;
  TDelimitedTable table;
  ConfigureLikeWizard(table, folder.Write("t.csv", "n\r\na\r\nb\r\nc\r\n"));
  table.Open();
  table.Next();
  table.Insert();
  table.FieldByName("n").SetAsString("z");
  std::string scanned;
  // The scan visits only the stored records, not the pending "z".
  table.ScanRecords({}, [&](const TBookmarkData&) {
    scanned += table.FieldByName("n").AsString();
    return true;
  });
  EXPECT_EQ(scanned, "abc");
  table.Post();
  // The scan did not move the insert point: "z" still goes before b, numbered 5.
  EXPECT_EQ(AllRows(table), "2:a 5:z 3:b 4:c");
}

// The base table on its own: each line is its record image.
TEST(FixedFormatTable, ReadsColumnsAtFixedPlaces) {
  TTempFolder folder;
  // Without a schema line, bookmarks start at 1. Each line is sliced at fixed columns: a short
  // line leaves b empty, and a long line is cut after five bytes.
  const std::string path = folder.Write("t.txt", "xxyyy\r\nab\r\n12345678\r\n");
  TFixedFormatTable table;
  table.SetFileName(path);
  table.SetSchema({"a=2", "b=3"});
  table.Open();
  EXPECT_EQ(FieldList(table), "a:2 b:3");
  EXPECT_EQ(AllRows(table), "1:xx|yyy 2:ab| 3:12|345");
  table.First();
  table.Edit();
  table.FieldByName("b").SetAsString("Z");
  table.Post();
  table.Close();
  // Only the edited line is rebuilt, with b padded to its 3 bytes.
  EXPECT_EQ(ReadBytes(path), "xxZ  \r\nab\r\n12345678\r\n");

  TFixedFormatTable whole;
  whole.SetFileName(path);
  whole.Open();
  // With no Schema there is one "Line" field, sized to the longest line (8 bytes).
  EXPECT_EQ(FieldList(whole), "Line:8");
}

}  // namespace
}  // namespace varkelo
