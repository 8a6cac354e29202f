// A language's texts for a table of identifiers: one text per identifier, in
// identifier order, with "{1}" to "{9}" standing for the arguments. The
// engine's messages have a catalogue in Italian, the window's texts exactly,
// and one in English; varkelo-cli keeps its own texts the same way.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/messages/message.h"

namespace varkelo {

template <typename TId>
struct TCatalogueEntry {
  TId Id;
  std::string_view Text;
};

// One entry for each identifier below `count`, in order: what each
// catalogue's static_assert holds.
template <typename TId, std::size_t N>
constexpr bool CoversInOrder(const TCatalogueEntry<TId> (&entries)[N], TId count) {
  if (N != static_cast<std::size_t>(count)) return false;
  for (std::size_t i = 0; i < N; ++i)
    if (static_cast<std::size_t>(entries[i].Id) != i) return false;
  return true;
}

// `text` with each "{n}" replaced by the n-th argument (nothing when absent).
std::string FillArguments(std::string_view text, std::span<const std::string> args);

class TMessageCatalogue {
 public:
  constexpr explicit TMessageCatalogue(std::span<const TCatalogueEntry<TMessageId>> entries)
      : FEntries(entries) {}

  std::string_view Text(TMessageId id) const { return FEntries[id].Text; }
  // The message's text with its arguments, messages among them rendered here too.
  std::string Render(const TMessage& message) const;
  std::vector<std::string> Render(const std::vector<TMessage>& messages) const;

 private:
  std::span<const TCatalogueEntry<TMessageId>> FEntries;
};

// Built in: the window shows the Italian texts whatever the locale.
const TMessageCatalogue& ItalianMessages();
const TMessageCatalogue& EnglishMessages();

}  // namespace varkelo
