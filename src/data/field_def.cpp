#include "data/field_def.h"

#include <stdexcept>

#include "base/ascii_case.h"

namespace varkelo {

TFieldDef& TFieldDefs::Add(std::string name, TFieldType dataType, std::int32_t size,
                           bool required) {
  FItems.push_back(std::make_unique<TFieldDef>(std::move(name), dataType, size, required));
  FItems.back()->FFieldNo = Count();
  return *FItems.back();
}

void TFieldDefs::Delete(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("field definition index");
  FItems.erase(FItems.begin() + index);
  Renumber();
}

int TFieldDefs::IndexOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (EqualIgnoringAsciiCase(FItems[static_cast<std::size_t>(i)]->Name(), name)) return i;
  return -1;
}

TFieldDef* TFieldDefs::Find(std::string_view name) {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : FItems[static_cast<std::size_t>(i)].get();
}

const TFieldDef* TFieldDefs::Find(std::string_view name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : FItems[static_cast<std::size_t>(i)].get();
}

void TFieldDefs::Renumber() {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    FItems[i]->FFieldNo = static_cast<std::int32_t>(i + 1);
}

}  // namespace varkelo
