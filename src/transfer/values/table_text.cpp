#include "transfer/values/table_text.h"

#include "transfer/values/transfer_error.h"

namespace varkelo {

namespace {

// A code page without a converter would pass ASCII alone: the run is
// refused at once rather than stopped at the first other character.
TCodePageConverter OpenStopping(int codePage) {
  if (!CodePageAvailable(codePage)) throw ETransferError({miCodePageNotConvertible, {codePage}});
  return TCodePageConverter(codePage, umStop);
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
