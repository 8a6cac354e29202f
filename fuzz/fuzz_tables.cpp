/*
 * Builds in memory the bytes of the two tables the index and expression targets open. Table lays
 * out the header, one descriptor per field with its offset, the terminator, optional zero backlink
 * bytes and the records, while the two public functions supply only field lists and record
 * strings.
 */
#include "fuzz_tables.h"

#include <cstring>
#include <vector>

namespace varkelo::fuzz {
namespace {

struct TField {
  const char* Name;
  char Type;
  int Length;
  int Decimals;
};

// Lowest byte first, with higher bytes dropped: LittleEndian(0x10203, 2) gives 0x03, 0x02.
std::string LittleEndian(std::uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
  return out;
}

std::string Double(double value) {
  std::uint64_t bits = 0;
  // memcpy takes the double's bit pattern without breaking aliasing rules.
  std::memcpy(&bits, &value, sizeof bits);
  return LittleEndian(bits, 8);
}

// Header, descriptors, terminator, the Visual FoxPro backlink area when
// asked for, the records (each a flag byte and the fields' bytes) and the
// end-of-file marker.
std::string Table(std::uint8_t version, std::uint8_t languageId, std::uint8_t indexFlag,
                  const std::vector<TField>& fields, const std::vector<std::string>& records,
                  int backlink) {
  // One byte is for the deletion flag; the dBase fields then give 1+10+5+8+12+8+1 = 45, the width
  // of each record string.
  int recordLength = 1;
  for (const TField& field : fields) recordLength += field.Length;
  // For the dBase table this is 32 + 6*32 + 1 = 225; for Visual FoxPro it is 32 + 7*32 + 1 + 263 =
  // 520.
  const int headerLength = 32 + 32 * static_cast<int>(fields.size()) + 1 + backlink;
  std::string bytes(32, '\0');
  bytes[0] = static_cast<char>(version);
  bytes[1] = 124;
  bytes[2] = 3;
  bytes[3] = 5;
  bytes.replace(4, 4, LittleEndian(records.size(), 4));
  bytes.replace(8, 2, LittleEndian(static_cast<std::uint64_t>(headerLength), 2));
  bytes.replace(10, 2, LittleEndian(static_cast<std::uint64_t>(recordLength), 2));
  bytes[28] = static_cast<char>(indexFlag);
  bytes[29] = static_cast<char>(languageId);
  int offset = 1;
  for (const TField& field : fields) {
    std::string descriptor(32, '\0');
    descriptor.replace(0, std::strlen(field.Name), field.Name);
    descriptor[11] = field.Type;
    // Offsets start at 1, after the flag byte: in the dBase table NAME is at 1, QTY at 11 and AMT
    // at 16.
    descriptor.replace(12, 4, LittleEndian(static_cast<std::uint64_t>(offset), 4));
    descriptor[16] = static_cast<char>(field.Length);
    descriptor[17] = static_cast<char>(field.Decimals);
    bytes += descriptor;
    offset += field.Length;
  }
  bytes += '\x0D';
  bytes.append(static_cast<std::size_t>(backlink), '\0');
  for (const std::string& record : records) bytes += record;
  bytes += '\x1A';
  return bytes;
}

}  // namespace

// A leading space marks a live record and '*' a deleted one; the third record is all spaces.
std::string DbaseTableBytes(std::uint8_t indexFlag) {
  return Table(0x03, 0x57, indexFlag,
               {{"NAME", 'C', 10, 0},
                {"QTY", 'N', 5, 0},
                {"AMT", 'N', 8, 2},
                {"BIG", 'N', 12, 0},
                {"BORN", 'D', 8, 0},
                {"OK", 'L', 1, 0}},
               {" Rossi        42   -1.50  987654321020240229T",
                "*Bianchi      -7    3.00           119991231F", std::string(45, ' ')},
               0);
}

// The third record has 25 spaces for the text fields and zero bytes for the 20 bytes of ID, WHEN
// and PRICE; 0xFFFFFFFF reads back as -1 in a signed four-byte ID.
std::string VisualFoxProTableBytes(std::uint8_t indexFlag) {
  // 5 March 2024, 13:04:05 as a Julian day and milliseconds.
  const std::string when = LittleEndian(2460375, 4) + LittleEndian(47045000, 4);
  return Table(0x30, 0x03, indexFlag,
               {{"NAME", 'C', 10, 0},
                {"QTY", 'N', 5, 0},
                {"BORN", 'D', 8, 0},
                {"OK", 'L', 1, 0},
                {"ID", 'I', 4, 0},
                {"WHEN", 'T', 8, 0},
                {"PRICE", 'B', 8, 2}},
               {" Rossi        4220240229T" + LittleEndian(1, 4) + when + Double(2.5),
                "*Bianchi      -719991231F" + LittleEndian(0xFFFFFFFF, 4) + when + Double(-1),
                std::string(25, ' ') + std::string(20, '\0')},
               263);
}

}  // namespace varkelo::fuzz
