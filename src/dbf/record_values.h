// The values of a table file's current record read straight from its
// record image (data/record_values.h), the way of the copy run, the
// verification and the dump: a value that its type letter's stored-text
// reader finds (dbf/fields/stored_readers.h) takes the kind's form of it;
// any other is decoded from the image into the kind's native layout and
// takes the kind's form of that. Memo contents come through the field's
// blob stream. Either way the text is the field's own (TField::FormText).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/date_form.h"
#include "data/kinds/text_form.h"
#include "data/record_values.h"
#include "dbf/dbf_table.h"

namespace varkelo {

class TDbfRecordValues final : public TRecordValues {
 public:
  TDbfRecordValues(TDbfTable& table, TValueForm form);

  std::span<const TValueText> Read() override;

 private:
  struct TFieldPlan {
    TField* Field;
    // The file's definition of the field; nullptr for one the file does not
    // hold, which has no value.
    const TDbfFieldDef* Def;
    const TTextForm* Form;
    // The letter's stored-text reader, and the kind's form of what it
    // finds; both set when the value may be taken from the stored text.
    TStoredReader Reader;
    TStoredForm Stored;
    std::size_t Offset;
    std::size_t Width;
    std::int32_t Size;
    std::int32_t Precision;
    // Presence must be asked apart: a set null bit is only seen without a destination.
    bool HasNullBit;
    bool Blob;
    TCanonicalKind BlobKind;
    // A logical, whose bytes that are no logical are counted.
    bool Logical;
  };

  // The field's value into `out`, its text in `scratch` where it is not the
  // stored bytes: decoded, or a memo's contents; for a value the stored
  // text does not give.
  void ReadOtherwise(std::size_t index, std::string& scratch, TValueText& out);
  void Decode(const TFieldPlan& field, std::string& scratch, TValueText& out);
  void ReadBlob(std::size_t index, std::string& scratch, TValueText& out);
  // The memo file holds the memo the field refers to; as the table's
  // MissingMemo says otherwise: false, or a raised EDbfError.
  bool MemoThere(std::size_t index);

  TDbfTable& FTable;
  const TDbfFile& FFile;
  std::vector<TFieldPlan> FFields;
  // The plain forms' short date, made once.
  std::optional<TDateForm> FShortDate;
  const TFormContext FContext;
  std::span<const std::uint8_t> FImage;
  // What the last stored-text reader found.
  TStoredValue FStored;
  // Destination of the decoding, large enough for every field.
  std::vector<char> FValue;
  std::vector<TValueText> FValues;
  // Texts that are not the stored bytes themselves, one per field.
  std::vector<std::string> FScratch;
};

}  // namespace varkelo
