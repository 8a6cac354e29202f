// Writes the seed inputs of the fuzz targets into <folder>/<target>/: small
// valid tables of every family with their memo files, a few damaged ones, memo
// files of every layout, database containers, delimited files, index files of
// the three layouts (whole and damaged) and expressions. Run once by hand when
// the input layout of a target changes; the seeds are kept with the corpus.
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "support/cdx_builder.h"
#include "support/container_builder.h"
#include "support/dbf_builder.h"
#include "support/mdx_builder.h"
#include "support/memo_builder.h"

namespace {

using varkelo::test::DbaseDouble;
using varkelo::test::DbaseInteger;
using varkelo::test::DbaseTimeStamp;
using varkelo::test::DoubleLe;
using varkelo::test::FoxDateTime;
using varkelo::test::Le16;
using varkelo::test::Le32;
using varkelo::test::Le64;
using varkelo::test::NullFlags;
using varkelo::test::TCdxBuilder;
using varkelo::test::TCdxTag;
using varkelo::test::TContainerBuilder;
using varkelo::test::TDbfBuilder;
using varkelo::test::TMdxBuilder;
using varkelo::test::TMemoBuilder;

// Joins two files into one seed: a table and its memo file, or the two parts of a container.
constexpr char kMemoMarker[] = "\xA5MEMO\xA5";

// Each seed file is one options byte followed by the file's bytes, written to
// <folder>/<target>/seed-<name>; this is the layout in which the targets read libFuzzer's data.
class TSeedWriter {
 public:
  explicit TSeedWriter(std::filesystem::path folder) : FFolder(std::move(folder)) {}

  void Seed(const std::string& target, const std::string& name, std::uint8_t options,
            const std::string& bytes) {
    // Creating the folder on every call lets the seed groups run in any order; a repeated name
    // overwrites the earlier seed.
    std::filesystem::create_directories(FFolder / target);
    varkelo::fuzz::WriteWholeFile(FFolder / target / ("seed-" + name),
                                  std::string(1, static_cast<char>(options)) + bytes);
  }
  void Table(const std::string& name, std::uint8_t options, const TDbfBuilder& table,
             const std::string* memo = nullptr) {
    std::string bytes = table.Build();
    // A seed without a memo carries no marker at all.
    if (memo != nullptr) bytes += kMemoMarker + *memo;
    Seed("dbf_open_fuzz", name, options, bytes);
  }

 private:
  std::filesystem::path FFolder;
};

void TableSeeds(TSeedWriter& out) {
  TDbfBuilder dbase3(0x03);
  // The records give the reader values to cope with: an exponent and a letter in numeric fields,
  // an empty wide number, a zero date and a 30 February date, and '?' and 'f' in the logical
  // field.
  dbase3.Field("NAME", 'C', 10)
      .Field("AMOUNT", 'N', 8, 2)
      .Field("WIDE", 'N', 24)
      .Field("BORN", 'D', 8)
      .Field("OK", 'L', 1)
      .Record({"Rossi", "  123.45", "                      42", "20240305", "T"})
      .Record({"Bianchi", "-1", "", "00000000", "?"}, true)
      .Record({"Verdi", "1e3", "x", "20240230", "f"});
  // The same table bytes go under options 0, 0x09 and 0x10, so only the options byte differs
  // between these three seeds.
  out.Table("dbase3", 0, dbase3);
  out.Table("dbase3-upper-readahead", 0x09, dbase3);
  out.Table("dbase3-read-write", 0x10, dbase3);

  TDbfBuilder dbase3Memo(0x83);
  // The memo fields hold block numbers 1 and 2, right-aligned in ten characters; these are the two
  // blocks written below.
  dbase3Memo.Field("NOTE", 'M', 10)
      .Field("ID", 'N', 4)
      .Record({"         1", "1"})
      .Record({"         2", "2"});
  const std::string dbase3Blocks = TMemoBuilder::Dbase(3, 512, 3)
                                       .Raw(1, "first memo\x1A\x1A")
                                       .Raw(2, std::string(500, 'x') + "\x1A")
                                       .Bytes();
  out.Table("dbase3-memo", 0, dbase3Memo, &dbase3Blocks);
  out.Table("dbase3-memo-other-case", 0x05, dbase3Memo, &dbase3Blocks);

  TDbfBuilder dbase4(0x8B);
  dbase4.LanguageId(0x57)
      .Field("TEXT", 'M', 10)
      .Field("RATE", 'F', 20, 4)
      .Field("PIC", 'B', 10)
      .Record({"         1", "3.1415", "         2"})
      .Record({"          ", "", "        99"});
  // TEXT points at block 1 and PIC at block 2, the two blocks the DbaseIv calls write; the second
  // record's empty TEXT and its 99 point at no written block.
  const std::string dbase4Blocks =
      TMemoBuilder::Dbase(4, 64).DbaseIv(1, "a dBase IV memo").DbaseIv(2, "blob", 4000).Bytes();
  out.Table("dbase4-memo", 0, dbase4, &dbase4Blocks);

  TDbfBuilder dbase7(0x8C);
  dbase7.LanguageName("DBWINUS0")
      .Field("COUNT", 'I', 4)
      .Field("SERIAL", '+', 4)
      .Field("VALUE", 'O', 8)
      .Field("STAMP", '@', 8)
      .Field("MEMO", 'M', 10)
      .Record({DbaseInteger(-7), DbaseInteger(1), DbaseDouble(-2.5),
               DbaseTimeStamp(2024, 3, 5, 10, 20, 30, 400), "         1"})
      .Record(
          {std::string(4, '\0'), DbaseInteger(2), std::string(8, '\0'), std::string(8, '\0'), ""});
  // The first record's MEMO refers to this single block, and the second record's MEMO is empty.
  const std::string dbase7Blocks = TMemoBuilder::Dbase(2, 512).DbaseIv(1, "seven").Bytes();
  out.Table("dbase7", 0, dbase7, &dbase7Blocks);
  out.Table("dbase7-datetime", 0x02, dbase7, &dbase7Blocks);

  // Field properties: a required flag and a default value.
  const auto property = [](std::uint16_t field, std::uint8_t type, std::uint16_t at,
                           std::uint16_t length) {
    // Each property entry is 2 + 2 + 1 + 6 + 2 + 2 = 15 bytes: the field number, a type byte, then
    // the offset and length of its value.
    return std::string(2, '\0') + Le16(field) + std::string(1, static_cast<char>(type)) +
           std::string(6, '\0') + Le16(at) + Le16(length);
  };
  // The block is a 16-byte head, two 15-byte entries and eight value bytes; the second entry's
  // offset 46 (16 + 30) and length 5 reach "abcde".
  const std::string properties = Le16(2) + Le16(16) + std::string(12, '\0') + property(2, 1, 0, 0) +
                                 property(1, 4, 46, 5) + "abcdefgh";
  out.Table("dbase7-properties", 0,
            TDbfBuilder(0x04)
                .Field("CODE", 'C', 3)
                .Field("_DBASELOCK", 'C', 12)
                .HeaderTail(properties)
                .Record({"abc", "12345678host"}));

  TDbfBuilder foxpro(0xF5);
  foxpro.LanguageId(0x03)
      .Field("NOTE", 'M', 10)
      .Field("PICTURE", 'P', 10)
      .Field("OLE", 'G', 10)
      .Field("LONGTEXT", 'C', 300)
      .Record({"         1", "         2", "          ", "long text"});
  const std::string foxBlocks =
      TMemoBuilder::FoxPro(4, 64).Fox(8, "fox memo").Fox(9, "picture", 100000).Bytes();
  out.Table("foxpro", 0, foxpro, &foxBlocks);

  // Values built with an explicit length keep their zero bytes, where a plain literal would stop
  // at the first one; NOTE and BLOB hold block numbers as four little-endian bytes, 8 and 9 in the
  // first record, which are the blocks written below.
  TDbfBuilder visual(0x30);
  visual.LanguageId(0x03)
      .Field("ID", 'I', 4, 0, 0x0C)
      .Field("PRICE", 'Y', 8, 4)
      .Field("WHEN", 'T', 8, 0, 0x02)
      .Field("AMOUNT", 'B', 8)
      .Field("NAME", 'V', 10, 0, 0x02)
      .Field("RAW", 'Q', 6)
      .Field("NOTE", 'M', 4)
      .Field("BLOB", 'W', 4)
      .NullFlagsField(1)
      .Record({Le32(1), Le64(123450000), FoxDateTime(2024, 3, 5, 1, 2, 3), DoubleLe(1.5),
               std::string("abc\0\0\0\0\0\0\x03", 10), std::string("xy\0\0\0\x02", 6), Le32(8),
               Le32(9), NullFlags({1, 3})})
      .Record({Le32(2), Le64(0), std::string(8, '\0'), std::string(8, '\0'), "full text!",
               "\xFF\xFF\xFF\xFF\xFF\xFF", Le32(0), Le32(1000), NullFlags({0, 2, 4, 5, 7})});
  const std::string visualBlocks =
      TMemoBuilder::FoxPro(10, 64).Fox(8, "visual memo").Fox(9, "", 64).Bytes();
  out.Table("visual-foxpro", 0, visual, &visualBlocks);
  out.Table("visual-foxpro-read-write", 0x10, visual, &visualBlocks);

  TDbfBuilder damagedCount(0x03);
  // The header claims 1000 records while only two are built, and the last three bytes are then cut
  // off.
  damagedCount.Field("A", 'C', 3).Record({"abc"}).Record({"def"}).StoredRecordCount(1000);
  std::string cut = damagedCount.Build();
  cut.resize(cut.size() - 3);
  out.Seed("dbf_open_fuzz", "cut-record", 0, cut);
  out.Seed("dbf_open_fuzz", "cut-record-read-write", 0x10, cut);
  // Three damaged headers follow: no terminator, zero header and record lengths, and a record
  // length of 5 against a 30-character field plus its flag byte.
  out.Table("no-terminator", 0, TDbfBuilder(0x03).Field("A", 'C', 3).NoTerminator().Record({"x"}));
  out.Table("zero-lengths", 0,
            TDbfBuilder(0x03).Field("A", 'C', 3).HeaderLength(0).RecordLength(0).Record({"x"}));
  out.Table("short-record-length", 0,
            TDbfBuilder(0x03).Field("A", 'C', 30).RecordLength(5).Record({"x"}));
  // Delimited text in place of a table header.
  out.Seed("dbf_open_fuzz", "not-a-table", 0, "name,amount\r\nRossi,12\r\n");
}

// The options byte's low two bits choose memo_fuzz's layout: 0 dBase III, 1 dBase IV, 2 dBase 7, 3
// FoxPro.
void MemoSeeds(TSeedWriter& out) {
  out.Seed("memo_fuzz", "dbase3", 0,
           TMemoBuilder::Dbase(3, 512, 3).Raw(1, "one\x1A\x1A").Raw(2, "two\x1A").Bytes());
  out.Seed("memo_fuzz", "dbase4", 1,
           TMemoBuilder::Dbase(4, 64).DbaseIv(1, "one").DbaseIv(2, "long", 1 << 20).Bytes());
  out.Seed("memo_fuzz", "dbase4-block0", 1, TMemoBuilder::Dbase(1, 0).Size(512).Bytes());
  out.Seed("memo_fuzz", "dbase7-short-blocks", 2,
           TMemoBuilder::Dbase(80, 4)
               .Raw(128, std::string_view("\xFF\xFF\x08\x00\x0C\x00\x00\x00"
                                          "abcd",
                                          12))
               .Bytes());
  out.Seed("memo_fuzz", "foxpro", 3,
           TMemoBuilder::FoxPro(12, 64).Fox(8, "fox").Fox(9, "big", 0x7FFFFFFF).Bytes());
  out.Seed("memo_fuzz", "foxpro-cut-header", 3, TMemoBuilder::FoxPro(12, 1).Size(100).Bytes());
}

void ContainerSeeds(TSeedWriter& out) {
  const auto seed = [&out](const std::string& name, std::uint8_t options,
                           const TContainerBuilder& dbc) {
    // The container seed is its two parts joined at the marker, under the options byte the caller
    // gives.
    out.Seed("container_fuzz", name, options, dbc.DbcBytes() + kMemoMarker + dbc.DctBytes());
  };
  TContainerBuilder sample;
  const auto contacts = sample.Table("contacts", "t.dbf", "pk");
  sample.Field(contacts, "contact_id");
  sample.Field(contacts, "contact_type_id", "1");
  sample.Index(contacts, "pk", true);
  sample.Index(contacts, "by_type", false);
  const auto types = sample.Table("types", "DATA\\U.DBF");
  sample.Field(types, "contact_type_id");
  sample.Relation(contacts, "by_type", "types", "pk_type");
  seed("sample", 0, sample);
  seed("sample-memo-other-case", 0x01, sample);

  TContainerBuilder hostile;
  // These table paths leave the container's folder: a parent reference, an absolute path, a drive
  // letter and a nested parent reference.
  hostile.Table("up", "..\\secret.dbf");
  hostile.Table("absolute", "/etc/passwd");
  hostile.Table("drive", "C:\\t.dbf");
  hostile.Table("sub-up", "data\\..\\..\\secret.dbf");
  hostile.Field(99, "orphan");
  hostile.Object("Table", "cut", 1, TContainerBuilder::TextEntry(0x01, "t.dbf") + Le32(500));
  seed("hostile", 0, hostile);
}

void DelimitedSeeds(TSeedWriter& out) {
  // A quoted field with doubled quotes and a comma, followed by a line of empty fields.
  out.Seed("delimited_fuzz", "servers", 0x04,
           "name,host,port,user\r\nlocal,127.0.0.1,5432,\"a \"\"quoted\"\", name\"\r\n,,,\r\n");
  // A quoted field spanning a newline, then a quote that is never closed before the end.
  out.Seed("delimited_fuzz", "multiline", 0x0D,
           "a;b\n\"line one\nline two\";x\n\"open quote;y\r\n");
  out.Seed("delimited_fuzz", "schema-sizes", 0x22, "id=3\tname=8\n1\tRossi\n22\tBianchi Verdi\n");
  out.Seed("delimited_fuzz", "fixed", 0x60, "code=2,text=5\nAB hello\nCDworld!!\n");
  out.Seed("delimited_fuzz", "no-schema", 0x13, "plain|line|  spaced  \n\n\r\nlast");
  // A header with an empty name and a quoted empty name.
  out.Seed("delimited_fuzz", "empty-name", 0x24, "a,,\"\"\r\n1,2,3\r\n");
}

// Keys over the fuzz targets' tables (fuzz_tables.h).
void IndexSeeds(TSeedWriter& out) {
  // The options follow index_fuzz: 0 is a lower-case .mdx, 0x02 upper-case names, 0x04 the index
  // named in the other case from the table, 0x01 a .ndx, and 0x03 a .ndx under upper-case names.
  out.Seed("index_fuzz", "mdx", 0,
           TMdxBuilder()
               .LanguageId(0x57)
               .Tag({"NAME", "UPPER(NAME)"})
               .Tag({"KEY", "STR(QTY,5)+DTOS(BORN)", 0x48, 'C', 13})
               .Tag({"AMT", "AMT", 0x20, 'N', 8})
               .Build());
  out.Seed("index_fuzz", "mdx-dbase7-upper", 0x02,
           TMdxBuilder(true).Tag({"A_LONG_TAG_NAME", "SUBSTR(NAME,1,3)+STR(BIG,12)"}).Build());
  const std::uint32_t root = TMdxBuilder::RootBlockOf(0);
  out.Seed("index_fuzz", "mdx-tree", 0x04,
           TMdxBuilder()
               .Tag({"N", "NAME", 0, 'C', 150, std::nullopt, std::nullopt, 2000, 200})
               .Page(root, TMdxBuilder::PageWith(1, 104, {root + 2, 30}))
               .Page(root + 2, TMdxBuilder::PageWith(2, 104, {1, 2}))
               .Build());
  // NOPE is no field of the dBase table, so this tag's key cannot compile.
  out.Seed("index_fuzz", "mdx-unknown-field", 0, TMdxBuilder().Tag({"BAD", "NOPE"}).Build());
  out.Seed("index_fuzz", "ndx", 0x01, varkelo::test::NdxFile("UPPER(NAME)+STR(QTY)"));
  // The key length 8 matches the eight characters DTOS returns.
  out.Seed("index_fuzz", "ndx-upper", 0x03, varkelo::test::NdxFile("DTOS(BORN)", 8));
}

void CdxSeeds(TSeedWriter& out) {
  // Key lengths match their expressions: 8 for DTOC(,1), 4 for BINTOC of an integer, 5 from PADL
  // and 14 for TTOC(,1). CONTACT's key names contact_type_id, which the Visual FoxPro table lacks.
  const TCdxBuilder tags =
      TCdxBuilder()
          .NamesPerDirectoryLeaf(2)
          .Tag(TCdxTag("BORN", "DTOC(BORN,1)").AsDescending().WithKeyLength(8))
          .Tag(TCdxTag("CONTACT", "UPPER(contact_type_id)"))
          .Tag(TCdxTag("ID", "BINTOC(ID)").AsCandidate().WithKeyLength(4))
          .Tag(TCdxTag("NAME", "UPPER(ALLTRIM(NAME))")
                   .WithKeys({{"BIANCHI", 2}, {"ROSSI", 1}, {"ROSSINI", 3}}, 2))
          .Tag(TCdxTag("QTY", "PADL(STR(QTY),5,'0')").WithFor("!DELETED()").WithKeyLength(5))
          .Tag(TCdxTag("WHEN", "TTOC(WHEN,1)").AsUnique().WithKeyLength(14));
  out.Seed("cdx_fuzz", "tags", 0, tags.Build());
  out.Seed("cdx_fuzz", "tags-upper", 0x01, tags.Build());
  out.Seed("cdx_fuzz", "tags-other-case", 0x02, tags.Build());
  // The layout gives block offsets in the built file, which the patches below use.
  const varkelo::test::TCdxLayout layout = tags.Layout();
  // Six names at two per directory leaf fill three leaves; pointing the third leaf's right sibling
  // back at the first turns the sibling chain into a loop.
  out.Seed("cdx_fuzz", "sibling-loop", 0,
           TCdxBuilder(tags)
               .Patch(layout.Directory.Leaves[2] + varkelo::test::kCdxRightSiblingAt,
                      Le32(layout.Directory.Leaves[0]))
               .Build());
  // Tags[3] is NAME, the only tag built with keys; its first leaf now claims 600 keys, though only
  // three were built.
  out.Seed("cdx_fuzz", "key-count", 0,
           TCdxBuilder(tags)
               .Patch(layout.Tags[3].Leaves[0] + varkelo::test::kCdxKeyCountAt, Le16(600))
               .Build());
  // An input made of the options byte alone.
  out.Seed("cdx_fuzz", "empty", 0, "");
}

// The last seed does not compile, because of an unknown function with seven arguments and an
// unclosed quote, so the compiler's error path has a seed.
void ExpressionSeeds(TSeedWriter& out) {
  // The options follow expression_fuzz: 0x08 selects string mode 1 (ANSI), 0x10 mode 2 (ANSI
  // trimmed), 0x04 partial matching, 0x02 case sensitivity, 0x01 the Visual FoxPro table and 0x20
  // the index key parser.
  const struct {
    const char* Name;
    std::uint8_t Options;
    const char* Text;
  } seeds[] = {
      {"arithmetic", 0, "10-4-3+2*3/(QTY+1)-AMT*1.5e2+$ff"},
      {"comparisons", 0, "QTY > 41 AND NOT OK OR BIG <= 2147483647 AND AMT <> 0"},
      {"strings", 0x08, "UPPER(NAME)+LOWER(SUBS(NAME,2,3))+STR(AMT,8,2)+DTOS(BORN)"},
      {"patterns", 0x14, "NAME = 'Ro*' OR NAME = '*ssi*' AND NAME < 'x'"},
      {"case-sensitive", 0x12, "NAME >= 'R' AND NAME <> 'rossi'"},
      {"fox-functions", 0x01,
       "PADL(ALLTRIM(STR(ID)),10,'0')+PADR(LTRIM(NAME),12)+RIGHT(RTRIM(NAME),3)+LEFT(NAME,2)"},
      {"fox-dates", 0x01, "DTOC(BORN,1)+TTOC(WHEN,1)+IIF(OK,'y','n')+BINTOC(ID,2)"},
      {"fox-values", 0x01, "VAL(STR(PRICE,8,2))+IIF(DELETED(),1.0,PRICE) > VAL('1.5e1')"},
      {"index-key", 0x20, "UPPER(NAME)+STR(QTY,5)+DTOS(BORN)"},
      {"index-key-fox", 0x21, "BINTOC(ID)+TRIM(NAME)"},
      {"ansi-trim", 0x10, "NAME+'|'"},
      {"errors", 0, "(NAME+ NOPE(1,2,3,4,5,6,7) 'open"},
  };
  // Text is written after the options byte without its terminating zero.
  for (const auto& seed : seeds) out.Seed("expression_fuzz", seed.Name, seed.Options, seed.Text);
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count prints the usage line and exits with 2; otherwise every seed goes under
  // the one folder argument.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  TSeedWriter out{std::filesystem::path(argv[1])};
  TableSeeds(out);
  MemoSeeds(out);
  ContainerSeeds(out);
  DelimitedSeeds(out);
  IndexSeeds(out);
  CdxSeeds(out);
  ExpressionSeeds(out);
  return 0;
}
