#include "transfer/values/table_text.h"

#include "base/exceptions.h"
#include "transfer/values/transfer_error.h"

namespace varkelo {

namespace {

TCodePageConverter OpenStopping(int codePage) {
  try {
    return TCodePageConverter(codePage, umStop);
  } catch (const EConvertError&) {
    throw ETransferError("La codepage " + std::to_string(codePage) +
                         " della tabella sorgente non può essere convertita in UTF-8.");
  }
}

}  // namespace

TTableText::TTableText(int codePage) : FConverter(OpenStopping(codePage)) {}

bool TTableText::ToUtf8(std::string& text) {
  if (FConverter.KeepsAscii() && IsAscii(text)) return true;
  FScratch.clear();
  if (!FConverter.AppendUtf8(text, FScratch)) return false;
  text.swap(FScratch);
  return true;
}

}  // namespace varkelo
