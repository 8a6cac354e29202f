/*
 * Collects a version byte, header settings, field descriptors and record images; Build lays them
 * out in file order. That order is the fixed header, one descriptor per field, the terminator, the
 * header tail and the Visual FoxPro backlink. Then come the whole header cut or padded to its
 * length, the records and the end-of-file byte. The version byte chooses the form: low three bits
 * of 4 give the 68-byte header and 48-byte descriptors, 0x30 to 0x32 add the backlink, and the
 * wider Fox set splits long character lengths. Record offsets and lengths come from the field
 * lengths plus a leading deletion byte; overrides change only the values stored in the header.
 */
#include "support/dbf_builder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "base/date_time.h"

namespace varkelo::test {

namespace {

// Backlink cuts paths to this size, and Build pads the area to it.
constexpr int kVfpBacklinkSize = 263;
// Added to a DateToDayNumber day to give the Julian day number FoxDateTime stores.
constexpr std::int64_t kJulianDayOfDayZero = 1'721'425;

// The value's bytes as they lie in memory; Reversed turns them around for the big-endian forms.
template <typename T>
std::string Bytes(T value) {
  std::string bytes(sizeof value, '\0');
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

std::string Reversed(std::string bytes) {
  std::reverse(bytes.begin(), bytes.end());
  return bytes;
}

// Grows the string with zeros when the value runs past its end, then overwrites in place.
void Put(std::string& bytes, std::size_t offset, const std::string& value) {
  if (offset + value.size() > bytes.size()) bytes.resize(offset + value.size(), '\0');
  bytes.replace(offset, value.size(), value);
}

std::int64_t DayNumber(int year, int month, int day) {
  const auto date = TryEncodeDate(year, month, day);
  // Throws std::invalid_argument when TryEncodeDate gives no date.
  if (!date) throw std::invalid_argument("not a date");
  return DateToDayNumber(*date);
}

std::int64_t MSecsOfDay(int hour, int minute, int second, int milliSecond) {
  // 01:02:03.004 gives ((60 + 2) * 60 + 3) * 1000 + 4 = 3,723,004.
  return ((hour * 60LL + minute) * 60LL + second) * 1000LL + milliSecond;
}

}  // namespace

TDbfBuilder::TDbfBuilder(std::uint8_t versionByte) : FVersion(versionByte) {}

TDbfBuilder& TDbfBuilder::LanguageId(std::uint8_t id) {
  FLanguageId = id;
  return *this;
}

TDbfBuilder& TDbfBuilder::LanguageName(const std::string& name) {
  FLanguageName = name;
  return *this;
}

TDbfBuilder& TDbfBuilder::ProductionIndex(std::uint8_t flag) {
  FProductionIndex = flag;
  return *this;
}

TDbfBuilder& TDbfBuilder::Field(const TDbfField& field) {
  FFields.push_back(field);
  return *this;
}

TDbfBuilder& TDbfBuilder::Field(const std::string& name, char type, int length, int decimals,
                                std::uint8_t flags) {
  return Field(TDbfField{name, type, length, decimals, flags, 0});
}

TDbfBuilder& TDbfBuilder::NullFlagsField(int length) {
  return Field("_NullFlags", '0', length, 0, 0x01);
}

TDbfBuilder& TDbfBuilder::Record(std::initializer_list<std::string> values, bool deleted) {
  return Record(std::vector<std::string>(values), deleted);
}

TDbfBuilder& TDbfBuilder::Record(const std::vector<std::string>& values, bool deleted) {
  const std::vector<int> offsets = FieldOffsets();
  // Sized from the fields, never from a RecordLength override, and all blanks, so fields without a
  // value stay blank; byte 0 is the deletion flag.
  std::string record(static_cast<std::size_t>(ComputedRecordLength()), ' ');
  if (!record.empty()) record[0] = deleted ? '*' : ' ';
  // Values beyond the field count are ignored.
  for (std::size_t i = 0; i < values.size() && i < FFields.size(); ++i) {
    std::string value = values[i];
    // Cut or blank-padded, so each value stays inside its field.
    value.resize(static_cast<std::size_t>(FFields[i].Length), ' ');
    Put(record, static_cast<std::size_t>(offsets[i]), value);
  }
  record.resize(static_cast<std::size_t>(ComputedRecordLength()), ' ');
  FRecords.push_back(record);
  return *this;
}

// Kept as given, without padding or cutting, so a wrong length shifts every later record.
TDbfBuilder& TDbfBuilder::RawRecord(const std::string& bytes) {
  FRecords.push_back(bytes);
  return *this;
}

TDbfBuilder& TDbfBuilder::StoredRecordCount(std::int32_t count) {
  FStoredCount = count;
  return *this;
}

TDbfBuilder& TDbfBuilder::HeaderLength(std::uint16_t length) {
  FHeaderLength = length;
  return *this;
}

TDbfBuilder& TDbfBuilder::RecordLength(std::uint16_t length) {
  FRecordLength = length;
  return *this;
}

TDbfBuilder& TDbfBuilder::NoTerminator() {
  FTerminator = false;
  return *this;
}

TDbfBuilder& TDbfBuilder::NoEofMarker() {
  FEofMarker = false;
  return *this;
}

TDbfBuilder& TDbfBuilder::HeaderTail(const std::string& bytes) {
  FHeaderTail = bytes;
  return *this;
}

TDbfBuilder& TDbfBuilder::Backlink(const std::string& path) {
  FBacklink = path.substr(0, kVfpBacklinkSize);
  return *this;
}

bool TDbfBuilder::IsDBase7() const {
  // True when the low three bits are 4, as for 0x04 or 0x8C.
  return (FVersion & 0x07) == 4;
}

bool TDbfBuilder::IsVisualFoxPro() const {
  return FVersion >= 0x30 && FVersion <= 0x32;
}

bool TDbfBuilder::IsFoxFamily() const {
  // Decides only whether Descriptor splits long character lengths.
  return IsVisualFoxPro() || FVersion == 0xF5 || FVersion == 0xFB || (FVersion & 0x07) == 2 ||
         (FVersion & 0x07) == 5;
}

int TDbfBuilder::FixedHeaderSize() const {
  return IsDBase7() ? 68 : 32;
}

int TDbfBuilder::DescriptorSize() const {
  return IsDBase7() ? 48 : 32;
}

std::vector<int> TDbfBuilder::FieldOffsets() const {
  std::vector<int> offsets;
  // Offsets start at 1, after the deletion byte: fields of 10 and 4 bytes sit at 1 and 11, and the
  // record is 15 bytes.
  int offset = 1;
  for (const TDbfField& field : FFields) {
    offsets.push_back(offset);
    offset += field.Length;
  }
  return offsets;
}

int TDbfBuilder::ComputedRecordLength() const {
  int length = 1;
  for (const TDbfField& field : FFields) length += field.Length;
  return length;
}

int TDbfBuilder::ComputedHeaderLength() const {
  // Version 0x30 with two fields: 32 + 2 * 32 + 1 + 263 = 360.
  return FixedHeaderSize() + DescriptorSize() * static_cast<int>(FFields.size()) +
         (FTerminator ? 1 : 0) + static_cast<int>(FHeaderTail.size()) +
         (IsVisualFoxPro() ? kVfpBacklinkSize : 0);
}

std::string TDbfBuilder::Descriptor(const TDbfField& field) const {
  std::string d(static_cast<std::size_t>(DescriptorSize()), '\0');
  // Names are cut to 11 bytes, 32 for dBase 7, and shorter ones end in the zero fill; the type
  // byte follows the name field.
  const std::size_t nameWidth = IsDBase7() ? 32 : 11;
  Put(d, 0, field.Name.substr(0, nameWidth));
  const std::size_t typeAt = IsDBase7() ? 32 : 11;
  d[typeAt] = field.Type;
  int length = field.Length;
  int decimals = field.Decimals;
  // A Fox character field of length 300 is stored as length 44 with decimal count 1, its high
  // byte, replacing any given decimals.
  if (length > 255 && IsFoxFamily() && (field.Type == 'C' || field.Type == 'c')) {
    decimals = length >> 8;
    length &= 0xFF;
  }
  // dBase 7 keeps length and decimals at 33 and 34 and the autoincrement value as 4 bytes at 42,
  // with no flags; the other forms use bytes 16 to 19 and keep only AutoInc's low byte.
  if (IsDBase7()) {
    d[33] = static_cast<char>(length);
    d[34] = static_cast<char>(decimals);
    Put(d, 42, Le32(field.AutoInc));
  } else {
    d[16] = static_cast<char>(length);
    d[17] = static_cast<char>(decimals);
    d[18] = static_cast<char>(field.Flags);
    d[19] = static_cast<char>(field.AutoInc);
  }
  return d;
}

std::string TDbfBuilder::Build() const {
  // The record length is only stored; records keep the lengths Record and RawRecord gave them.
  const int headerLength = FHeaderLength ? *FHeaderLength : ComputedHeaderLength();
  const int recordLength = FRecordLength ? *FRecordLength : ComputedRecordLength();
  std::string bytes(static_cast<std::size_t>(FixedHeaderSize()), '\0');
  bytes[0] = static_cast<char>(FVersion);
  bytes[1] = 124;  // 2024-06-15
  bytes[2] = 6;
  bytes[3] = 15;
  // Without an override, the count of every record added, deleted and raw ones included.
  Put(bytes, 4,
      Le32(static_cast<std::uint32_t>(FStoredCount ? *FStoredCount
                                                   : static_cast<std::int32_t>(FRecords.size()))));
  Put(bytes, 8, Le16(static_cast<std::uint16_t>(headerLength)));
  Put(bytes, 10, Le16(static_cast<std::uint16_t>(recordLength)));
  bytes[28] = static_cast<char>(FProductionIndex);
  bytes[29] = static_cast<char>(FLanguageId);
  // The name lies inside the 68-byte fixed header, so the header does not grow.
  if (IsDBase7()) Put(bytes, 32, FLanguageName.substr(0, 32));
  for (const TDbfField& field : FFields) bytes += Descriptor(field);
  if (FTerminator) bytes.push_back('\x0D');
  bytes += FHeaderTail;
  if (IsVisualFoxPro()) {
    bytes += FBacklink;
    // Backlink keeps FBacklink within 263 bytes, so the area is always filled out to its full
    // size.
    bytes.append(kVfpBacklinkSize - FBacklink.size(), '\0');
  }
  // A header length that differs from the computed one cuts or pads the header.
  bytes.resize(static_cast<std::size_t>(headerLength), '\0');
  for (const std::string& record : FRecords) bytes += record;
  if (FEofMarker) bytes.push_back('\x1A');
  return bytes;
}

std::string TDbfBuilder::WriteTo(const std::filesystem::path& path) const {
  const std::string bytes = Build();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

std::string Le16(std::uint16_t value) {
  return Bytes(value);
}
std::string Le32(std::uint32_t value) {
  return Bytes(value);
}
std::string Le64(std::uint64_t value) {
  return Bytes(value);
}
std::string Be32(std::uint32_t value) {
  return Reversed(Bytes(value));
}
std::string Be64(std::uint64_t value) {
  return Reversed(Bytes(value));
}
std::string DoubleLe(double value) {
  return Bytes(value);
}
std::string DoubleBe(double value) {
  return Reversed(Bytes(value));
}

std::string DbaseInteger(std::int32_t value) {
  // Flipping the top bit adds 2^31 modulo 2^32: 0 becomes 80 00 00 00 and -1 becomes 7F FF FF FF.
  return Be32(static_cast<std::uint32_t>(value) ^ 0x80000000u);
}

std::string DbaseDouble(double value) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  // 1.0 has bits 0x3FF0000000000000 and becomes 0xBFF0000000000000; -1.0 has bits
  // 0xBFF0000000000000 and becomes 0x400FFFFFFFFFFFFF.
  bits = (bits >> 63) != 0 ? ~bits : bits | (1ULL << 63);
  return Be64(bits);
}

std::string DbaseTimeStamp(int year, int month, int day, int hour, int minute, int second,
                           int milliSecond) {
  // The day number times 86,400,000 plus the milliseconds of the day, exact in a double while
  // below 2^53.
  const std::int64_t mSecs =
      DayNumber(year, month, day) * 86'400'000LL + MSecsOfDay(hour, minute, second, milliSecond);
  return DoubleBe(static_cast<double>(mSecs));
}

std::string FoxDateTime(int year, int month, int day, int hour, int minute, int second,
                        int milliSecond) {
  const auto julian = static_cast<std::uint32_t>(DayNumber(year, month, day) + kJulianDayOfDayZero);
  const auto mSecs = static_cast<std::uint32_t>(MSecsOfDay(hour, minute, second, milliSecond));
  return Le32(julian) + Le32(mSecs);
}

std::string NullFlags(std::initializer_list<int> bits, int length) {
  std::string bytes(static_cast<std::size_t>(length), '\0');
  for (const int bit : bits) {
    // Bit n goes to byte n / 8, bit n % 8: bits {0, 9} with length 2 give 01 02; bits past the
    // length are dropped.
    const auto index = static_cast<std::size_t>(bit / 8);
    if (index < bytes.size())
      bytes[index] =
          static_cast<char>(static_cast<unsigned char>(bytes[index]) | (1u << (bit % 8)));
  }
  return bytes;
}

}  // namespace varkelo::test
