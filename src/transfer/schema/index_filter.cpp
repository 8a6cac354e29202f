// Mapping an index tag's FOR clause onto a partial index's condition.
#include "transfer/schema/index_filter.h"

#include <vector>

#include "base/same_text.h"
#include "sql/families/column_naming.h"
#include "sql/families/column_types.h"
#include "transfer/schema/key_field_lookup.h"

namespace varkelo {

namespace {

enum TTokenKind { tkName, tkNumber, tkOperator, tkNot, tkAnd, tkOpen, tkClose, tkOther };

struct TToken {
  TTokenKind Kind;
  std::string Text;
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || IsDigit(c);
}

// The words of a FOR clause; a text literal or anything unknown is tkOther.
std::vector<TToken> Tokens(std::string_view text) {
  std::vector<TToken> tokens;
  std::size_t i = 0;
  const auto operandExpected = [&tokens] {
    return tokens.empty() || tokens.back().Kind == tkOperator || tokens.back().Kind == tkAnd ||
           tokens.back().Kind == tkNot || tokens.back().Kind == tkOpen;
  };
  while (i < text.size()) {
    const char c = text[i];
    const std::size_t start = i;
    if (c == ' ') {
      ++i;
    } else if (c == '.' && i + 1 < text.size() && !IsDigit(text[i + 1])) {
      // .AND., .NOT., and the others of the dotted words (.OR., .T., .F.).
      const std::size_t end = text.find('.', i + 1);
      const std::string_view word =
          end == std::string_view::npos ? text.substr(i) : text.substr(i, end - i + 1);
      i = end == std::string_view::npos ? text.size() : end + 1;
      tokens.push_back({SameText(word, ".AND.")   ? tkAnd
                        : SameText(word, ".NOT.") ? tkNot
                                                  : tkOther,
                        std::string(word)});
    } else if (IsDigit(c) || c == '.' || (c == '-' && operandExpected())) {
      ++i;
      while (i < text.size() && (IsDigit(text[i]) || text[i] == '.')) ++i;
      const std::string number(text.substr(start, i - start));
      const bool valid = number.find_first_of("0123456789") != std::string::npos &&
                         number.find('.') == number.rfind('.');
      tokens.push_back({valid ? tkNumber : tkOther, number});
    } else if (IsNameChar(c)) {
      while (i < text.size() && IsNameChar(text[i])) ++i;
      const std::string_view word = text.substr(start, i - start);
      tokens.push_back({SameText(word, "AND")   ? tkAnd
                        : SameText(word, "NOT") ? tkNot
                        : SameText(word, "OR")  ? tkOther
                                                : tkName,
                        std::string(word)});
    } else if (c == '!' && (i + 1 >= text.size() || text[i + 1] != '=')) {
      ++i;
      tokens.push_back({tkNot, "!"});
    } else if (c == '<' || c == '>' || c == '=' || c == '#' || c == '!') {
      ++i;
      if (i < text.size() && (text[i] == '=' || (c == '<' && text[i] == '>'))) ++i;
      tokens.push_back({tkOperator, std::string(text.substr(start, i - start))});
    } else if (c == '(' || c == ')') {
      ++i;
      tokens.push_back({c == '(' ? tkOpen : tkClose, std::string(1, c)});
    } else {
      // Text literals and every other character.
      tokens.push_back({tkOther, std::string(1, c)});
      ++i;
    }
  }
  return tokens;
}

// The server's form of an xBase comparison operator ("==" is "=" for
// numbers); empty for a word that is none.
std::string_view ServerOperator(std::string_view op) {
  if (op == "=" || op == "==") return "=";
  if (op == "<>" || op == "#" || op == "!=") return "<>";
  if (op == "<" || op == ">" || op == "<=" || op == ">=") return op;
  return {};
}

// The same comparison with its operands swapped.
std::string_view Mirrored(std::string_view op) {
  if (op == "<") return ">";
  if (op == ">") return "<";
  if (op == "<=") return ">=";
  if (op == ">=") return "<=";
  return op;
}

struct TTerm {
  // The term holds for every copied row.
  bool Always = false;
  std::string Condition;
};

// One term of the conjunction; none when it does not map.
std::optional<TTerm> Term(const TServerFamily& family, TColumnTyping typing,
                          std::vector<TToken> tokens, const TSourceTable& source,
                          const std::vector<std::string>& columnNames) {
  std::size_t nots = 0;
  while (nots < tokens.size() && tokens[nots].Kind == tkNot) ++nots;
  tokens.erase(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(nots));
  const bool deleted = tokens.size() == 3 && tokens[0].Kind == tkName &&
                       SameText(tokens[0].Text, "DELETED") && tokens[1].Kind == tkOpen &&
                       tokens[2].Kind == tkClose;
  // Only a negated DELETED(): the rows a bare one selects are never copied.
  if (deleted) return nots % 2 == 1 ? std::optional<TTerm>(TTerm{true, ""}) : std::nullopt;
  if (nots > 0 || tokens.size() != 3 || tokens[1].Kind != tkOperator) return std::nullopt;
  const bool fieldFirst = tokens[0].Kind == tkName && tokens[2].Kind == tkNumber;
  const bool numberFirst = tokens[0].Kind == tkNumber && tokens[2].Kind == tkName;
  if (!fieldFirst && !numberFirst) return std::nullopt;
  const TToken& name = fieldFirst ? tokens[0] : tokens[2];
  const TToken& number = fieldFirst ? tokens[2] : tokens[0];
  const std::optional<int> field = KeyField(source, name.Text, columnNames);
  if (!field || !ColumnHoldsNumbers(family, source.FieldDefs()[*field].DataType(), typing))
    return std::nullopt;
  const std::string_view op = ServerOperator(tokens[1].Text);
  if (op.empty()) return std::nullopt;
  return TTerm{false, ColumnName(family, KeyColumnName(source, *field, columnNames)) + " " +
                          std::string(fieldFirst ? op : Mirrored(op)) + " " + number.Text};
}

}  // namespace

std::optional<std::string> IndexFilterCondition(const TServerFamily& family, TColumnTyping typing,
                                                std::string_view forExpression,
                                                const TSourceTable& source,
                                                const std::vector<std::string>& columnNames) {
  std::vector<std::vector<TToken>> terms(1);
  for (TToken& token : Tokens(forExpression)) {
    if (token.Kind == tkOther) return std::nullopt;
    if (token.Kind == tkAnd)
      terms.emplace_back();
    else
      terms.back().push_back(std::move(token));
  }
  std::string condition;
  for (std::vector<TToken>& tokens : terms) {
    const std::optional<TTerm> term = Term(family, typing, std::move(tokens), source, columnNames);
    if (!term) return std::nullopt;
    if (term->Always) continue;
    if (!condition.empty()) condition += " AND ";
    condition += term->Condition;
  }
  return condition;
}

}  // namespace varkelo
