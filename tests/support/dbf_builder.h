// Builds DBF table files byte by byte for tests: any version byte, field
// descriptors of the 32-byte or dBase 7 48-byte form, records, the language
// driver byte or name, the Visual FoxPro backlink area, and deliberate damage
// (wrong lengths and counts, missing terminator, cut files). Also the value
// encodings of the binary field types.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace varkelo::test {

struct TDbfField {
  std::string Name;
  char Type = 'C';
  // Up to 65535 for FoxPro character fields, whose high byte goes into the decimal count.
  int Length = 0;
  int Decimals = 0;
  // Visual FoxPro: 0x01 system, 0x02 nullable, 0x04 binary, 0x0C autoincrementing.
  std::uint8_t Flags = 0;
  // Next autoincrement value: byte 19 (Visual FoxPro) or bytes 42..45 (dBase 7).
  std::uint32_t AutoInc = 0;
};

class TDbfBuilder {
 public:
  explicit TDbfBuilder(std::uint8_t versionByte);

  TDbfBuilder& LanguageId(std::uint8_t id);
  // dBase 7: the language driver name at bytes 32..63.
  TDbfBuilder& LanguageName(const std::string& name);
  TDbfBuilder& ProductionIndex(std::uint8_t flag);

  TDbfBuilder& Field(const TDbfField& field);
  TDbfBuilder& Field(const std::string& name, char type, int length, int decimals = 0,
                     std::uint8_t flags = 0);
  // The Visual FoxPro null-flag field, hidden (system flag) and of type '0'.
  TDbfBuilder& NullFlagsField(int length = 1);

  // One record: each value put at its field's offset, padded with blanks (or
  // cut) to the field's length; missing values are blanks.
  TDbfBuilder& Record(std::initializer_list<std::string> values, bool deleted = false);
  TDbfBuilder& Record(const std::vector<std::string>& values, bool deleted = false);
  // A whole record image as given, deletion flag included.
  TDbfBuilder& RawRecord(const std::string& bytes);

  // Damage and overrides of the computed header.
  TDbfBuilder& StoredRecordCount(std::int32_t count);
  TDbfBuilder& HeaderLength(std::uint16_t length);
  TDbfBuilder& RecordLength(std::uint16_t length);
  TDbfBuilder& NoTerminator();
  TDbfBuilder& NoEofMarker();
  // Bytes right after the descriptor terminator and inside the header length
  // (dBase 7 field properties); the Visual FoxPro backlink follows them.
  TDbfBuilder& HeaderTail(const std::string& bytes);
  // Visual FoxPro: the path of the table's database container, stored in the
  // 263-byte backlink area behind the descriptors (zeros by default).
  TDbfBuilder& Backlink(const std::string& path);

  // Offsets of the fields in a record, as a reader computes them.
  std::vector<int> FieldOffsets() const;
  int ComputedRecordLength() const;
  int ComputedHeaderLength() const;

  std::string Build() const;
  // Writes Build() as the whole file; returns its name.
  std::string WriteTo(const std::filesystem::path& path) const;

 private:
  bool IsDBase7() const;
  bool IsVisualFoxPro() const;
  bool IsFoxFamily() const;
  int FixedHeaderSize() const;
  int DescriptorSize() const;
  std::string Descriptor(const TDbfField& field) const;

  std::uint8_t FVersion;
  std::uint8_t FLanguageId = 0;
  std::string FLanguageName;
  std::uint8_t FProductionIndex = 0;
  std::vector<TDbfField> FFields;
  std::vector<std::string> FRecords;
  std::optional<std::int32_t> FStoredCount;
  std::optional<std::uint16_t> FHeaderLength;
  std::optional<std::uint16_t> FRecordLength;
  bool FTerminator = true;
  bool FEofMarker = true;
  std::string FHeaderTail;
  std::string FBacklink;
};

// Value encodings of the binary field types.
std::string Le16(std::uint16_t value);
std::string Le32(std::uint32_t value);
std::string Le64(std::uint64_t value);
std::string Be32(std::uint32_t value);
std::string Be64(std::uint64_t value);
std::string DoubleLe(double value);
std::string DoubleBe(double value);
// dBase 7 'I' and '+': value + 2^31, big-endian.
std::string DbaseInteger(std::int32_t value);
// dBase 7 'O': big-endian double, sign bit set when not negative, all bits
// inverted when negative.
std::string DbaseDouble(double value);
// dBase 7 '@': milliseconds since the start of 1 Jan 0001 (as day 1), as a big-endian double.
std::string DbaseTimeStamp(int year, int month, int day, int hour = 0, int minute = 0,
                           int second = 0, int milliSecond = 0);
// 'T': Julian day number and milliseconds of the day, both 32-bit little-endian.
std::string FoxDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int milliSecond = 0);
// A null-flag field of `length` bytes with the given bits set.
std::string NullFlags(std::initializer_list<int> bits, int length = 1);

}  // namespace varkelo::test
