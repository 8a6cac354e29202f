// The catalogues of the engine's messages: every language says the same
// arguments, and a message's arguments are data, never read as placeholders.
#include "transfer/messages/message_catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace varkelo {
namespace {

std::multiset<char> Placeholders(std::string_view text) {
  std::multiset<char> found;
  for (std::size_t i = 0; i + 2 < text.size(); ++i)
    if (text[i] == '{' && text[i + 1] >= '1' && text[i + 1] <= '9' && text[i + 2] == '}')
      found.insert(text[i + 1]);
  return found;
}

TEST(MessageCatalogue, EveryLanguageTakesTheSameArguments) {
  for (int id = 0; id < miMessageCount; ++id) {
    const auto message = static_cast<TMessageId>(id);
    EXPECT_FALSE(ItalianMessages().Text(message).empty()) << id;
    EXPECT_EQ(Placeholders(ItalianMessages().Text(message)),
              Placeholders(EnglishMessages().Text(message)))
        << ItalianMessages().Text(message) << " / " << EnglishMessages().Text(message);
  }
}

TEST(MessageCatalogue, ArgumentsAreDataAndMessagesAmongThemAreRenderedInTheSameLanguage) {
  const TMessage refused(miResumeRefused,
                         {"t{2}", TMessage(miResumeRecordUnsendable, {7, "{1} 100%"})});
  EXPECT_EQ(ItalianMessages().Render(refused),
            "Impossibile riprendere l'import nella tabella t{2}: il record 7 del file non si può "
            "copiare: {1} 100% Nessun dato è stato inviato.");
  EXPECT_EQ(EnglishMessages().Render(refused),
            "Cannot resume the import into table t{2}: record 7 of the file cannot be copied: "
            "{1} 100% Nothing was sent.");
  // An argument a text does not use is left out; one it lacks is empty.
  EXPECT_EQ(FillArguments("{1}-{3}-{x}-{", std::vector<std::string>{"a", "b"}), "a--{x}-{");
}

}  // namespace
}  // namespace varkelo
