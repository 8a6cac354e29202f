// A record's row text and its hash, the way the server makes them.
#include "transfer/migration/record_hash.h"

#include <charconv>

#include "transfer/values/transfer_error.h"
#include "transfer/values/value_rule.h"

namespace varkelo {

namespace {

// 24 characters hold any 64-bit number: the longest, its minimum with its sign, has 20.
void AppendNumber(std::string& out, std::int64_t number) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// Text as the server's quote_nullable quotes it: between single quotes,
// quotes and backslashes doubled, an E before when there is a backslash.
void AppendQuoted(std::string& out, std::string_view text) {
  // For example a'b\c becomes E'a''b\\c'.
  if (text.find('\\') != std::string_view::npos) out += 'E';
  out += '\'';
  for (const char c : text) {
    if (c == '\'' || c == '\\') out += c;
    out += c;
  }
  out += '\'';
}

// High half first: the byte 0xA5 gives "a5".
void AppendHex(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
}

}  // namespace

TRecordHasher::TRecordHasher(TDbfTable& table, bool typed, bool includeDeleted)
    : FTable(table),
      FTyped(typed),
      FIncludeDeleted(includeDeleted),
      FText(OpenTableText(table, table.CodePage())) {
  for (const auto& field : table.Fields()) FFields.push_back(field.get());
}

// Index FFields.size() is the deleted column, reached only with includeDeleted, since the callers'
// bounds add it only then; its flag is quoted as the text 'true' or 'false'.
void TRecordHasher::AppendPart(std::size_t i, std::string& out) {
  if (i == FFields.size()) {
    out += FTable.IsDeleted() ? "'true'" : "'false'";
    return;
  }
  const TField& field = *FFields[i];
  const TFieldValue value = ReadFieldValue(field, FTyped, *FText, FValue);
  if (value.Problem != vpNone)
    throw ETransferError(
        ValueProblemMessage(value.Problem, field, FTable.RecNo(), FText->CodePage()));
  if (value.Absent) {
    out += "NULL";
  } else if (value.Binary) {
    // Hexadecimal digits need no doubling.
    out += '\'';
    AppendHex(out, FValue);
    out += '\'';
  } else {
    AppendQuoted(out, FValue);
  }
}

// The row text is the position and then each part after a comma: position 7 with values ab and
// NULL gives 7,'ab',NULL.
TMd5Digest TRecordHasher::RowDigest(std::int64_t position) {
  FRow.clear();
  AppendNumber(FRow, position);
  const std::size_t columns = FFields.size() + (FIncludeDeleted ? 1 : 0);
  for (std::size_t i = 0; i < columns; ++i) {
    FRow += ',';
    AppendPart(i, FRow);
  }
  FMd5.Add(FRow);
  return FMd5.Finish();
}

// Each part is hashed on its own, without the position or commas, so one column's difference can
// be found apart from the row.
std::vector<std::string> TRecordHasher::ColumnHashes() {
  std::vector<std::string> hashes;
  const std::size_t columns = FFields.size() + (FIncludeDeleted ? 1 : 0);
  for (std::size_t i = 0; i < columns; ++i) {
    FRow.clear();
    AppendPart(i, FRow);
    hashes.push_back(HashHex(Md5(FRow)));
  }
  return hashes;
}

// 16 hexadecimal digits are the digest's first 8 bytes.
std::string HashHex(const TMd5Digest& digest) {
  return Md5Hex(digest).substr(0, 16);
}

// The first byte is the most significant: a digest starting 01 02 gives a number starting 0x0102.
std::uint64_t HashNumber(const TMd5Digest& digest) {
  std::uint64_t number = 0;
  for (int i = 0; i < 8; ++i) number = number << 8 | digest[static_cast<std::size_t>(i)];
  return number;
}

}  // namespace varkelo
