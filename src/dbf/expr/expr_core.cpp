/*
 * Turns expression text into a chain of steps. ParseString scans tokens and maps each to a word,
 * Check rejects bad neighbours, MakeTree splits ranges at their loosest operator, CheckArguments
 * picks the overload whose argument types fit, RemoveConstants optionally folds record-independent
 * subtrees, and MakeLinkedList orders the nodes post-order. EvaluateCurrent then runs the steps,
 * each writing bytes into a TDynamicType: its parent's argument buffer, or FExpResult for the
 * root. The steps point into FTree nodes and at constants owned by FConstantsList, so
 * ClearExpression drops all three together, and CompileExpression clears first and again on any
 * exception.
 */
#include "dbf/expr/expr_core.h"

#include <algorithm>
#include <charconv>

#include "base/exceptions.h"
#include "base/same_text.h"

namespace varkelo {

namespace {

// Starting size given to each argument buffer, and to the buffer a folded subtree is evaluated
// into.
constexpr std::size_t kArgBufferSize = 32;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
// Only ASCII letters count, so any other byte that is not a digit, quote, hex mark or decimal
// separator scans as a symbol.
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsNameChar(char c) {
  return IsLetter(c) || IsDigit(c) || c == '_';
}
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Every byte at or below a space counts as blank, control bytes included; the unsigned cast keeps
// bytes of 0x80 and above from being taken as blanks.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// The size of a value of a fixed-size type in a buffer.
std::size_t FixedSize(TExpressionType type) {
  // Used only for folded non-string results: an integer keeps 4 bytes, a boolean 1, and every
  // other fixed type 8, matching the widths VariableFunc copies.
  switch (type) {
    case etInteger:
      return 4;
    case etBoolean:
      return 1;
    default:
      return 8;
  }
}

// Copies the constant's stored bytes, up to its write position, after whatever the destination
// already holds.
void FuncConstant(TExpressionRec& rec) {
  const TDynamicType& value = static_cast<const TConstant*>(rec.ExprWord)->Value();
  rec.Res->Append(value.Data(), value.Pos());
}

// Reads through the variable's pointers at evaluation time, so the value and length last stored by
// the field's owner are used, not those present when compiling.
void FuncStringVariable(TExpressionRec& rec) {
  rec.Res->Append(*rec.VarValue, static_cast<std::size_t>(*rec.VarLength));
}

// Copies exactly N bytes whatever the variable's length says.
template <std::size_t N>
void FuncFixedVariable(TExpressionRec& rec) {
  rec.Res->Append(*rec.VarValue, N);
}

TExprFunc VariableFunc(TExpressionType type) {
  switch (type) {
    case etString:
      return FuncStringVariable;
    case etInteger:
      return FuncFixedVariable<4>;
    case etBoolean:
      return FuncFixedVariable<1>;
    default:
      return FuncFixedVariable<8>;
  }
}

// Brackets and commas are words whose result type names their kind and which are neither operands
// nor functions.
bool IsBracket(const TExprWord* word, TExpressionType type) {
  return word->ResultType() == type && !word->IsOperand() && !word->IsFunction();
}
// Where an operand is expected: an operator there is used as a prefix.
bool AtOperandPlace(const std::vector<const TExprWord*>& words, std::size_t first, std::size_t at) {
  if (at == first) return true;
  const TExprWord* before = words[at - 1];
  return before->IsOperator() || IsBracket(before, etLeftBracket) || IsBracket(before, etComma);
}

// Narrows [first, last) to what lies inside its enclosing brackets: as many
// pairs as open at the start, close at the end and stay open all the way
// between.
void StripEnclosingBrackets(const std::vector<const TExprWord*>& words, std::size_t& first,
                            std::size_t& last) {
  // Example "((a)+(b))": two open at the start and two close at the end, so strip starts at 2.
  // Scanning inside, depth falls to 1 at the ")" after a, so strip becomes 1 and the range narrows
  // to "(a)+(b)". For "(a)+(b)" depth reaches 0 at once and nothing is stripped.
  std::size_t opening = 0;
  while (first + opening < last && IsBracket(words[first + opening], etLeftBracket)) ++opening;
  std::size_t closing = 0;
  while (closing < last - first && IsBracket(words[last - 1 - closing], etRightBracket)) ++closing;
  std::size_t strip = std::min(opening, closing);
  if (strip == 0) return;
  // Depth counts the brackets open, starting with the candidate ones; wherever it dips, that many
  // outer brackets closed early and cannot be stripped.
  std::ptrdiff_t depth = static_cast<std::ptrdiff_t>(strip);
  for (std::size_t j = first + strip; j + strip < last; ++j) {
    if (IsBracket(words[j], etLeftBracket)) ++depth;
    if (IsBracket(words[j], etRightBracket)) --depth;
    strip = std::min(strip, static_cast<std::size_t>(std::max<std::ptrdiff_t>(depth, 0)));
  }
  first += strip;
  last -= strip;
}

// A node depends on the record when it or any node below it is a variable or a word that reads the
// record, such as DELETED(); RemoveConstants never folds such a subtree.
bool SubtreeHasVariable(const TExpressionRec& rec) {
  if (rec.ExprWord->IsVariable() || rec.ExprWord->ReadsRecord()) return true;
  for (const auto& arg : rec.ArgList)
    if (arg && SubtreeHasVariable(*arg)) return true;
  return false;
}

// The message the node meets with this word; empty when it fits.
std::string_view Misfit(const TExpressionRec& rec, const TExprWord* word) {
  const int count = rec.ArgCount();
  if (!word->IsFunction()) return count > 0 ? kTooManyArguments : std::string_view();
  const auto& function = static_cast<const TFunction&>(*word);
  // A function name standing alone, with no call form, fails here; that lets CheckArguments retry
  // the name through HandleUnknownVariable.
  if (!function.IsOperator() && !rec.WantsFunction) return kTooFewArguments;
  // Only the arguments present, and no more than MaxArgs of them, are compared against the
  // declared type letters.
  for (int i = 0; i < std::min(count, function.MaxArgs()); ++i)
    if (rec.ArgList[static_cast<std::size_t>(i)]->ExprWord->ResultType() !=
        ExprCharToExprType(function.ArgumentTypes()[static_cast<std::size_t>(i)]))
      return kArgumentTypeMismatch;
  if (count < function.MinArgs()) return kTooFewArguments;
  if (count > function.MaxArgs()) return kTooManyArguments;
  return {};
}

[[noreturn]] void ConversionError(std::string_view word, const char* what) {
  throw EConvertError("'" + std::string(word) + "' is not a valid " + what);
}

}  // namespace

// Decodes one letter of a function's argument-type string; any letter not listed gives etUnknown.
TExpressionType ExprCharToExprType(char letter) {
  switch (letter) {
    case 'I':
      return etInteger;
    case 'S':
      return etString;
    case 'B':
      return etBoolean;
    case 'L':
      return etLargeInt;
    case 'F':
      return etFloat;
    case 'D':
      return etDateTime;
    default:
      return etUnknown;
  }
}

// The names are listed in the enum's declaration order, because the enum value indexes the array
// directly.
std::string_view ExpressionTypeName(TExpressionType type) {
  static constexpr std::string_view kNames[] = {
      "etInteger",  "etString",      "etBoolean",      "etLargeInt", "etFloat",
      "etDateTime", "etLeftBracket", "etRightBracket", "etComma",    "etUnknown"};
  return kNames[static_cast<std::size_t>(type)];
}

// --- Growing buffers

void TDynamicType::AssureSpace(std::size_t n) {
  // Grows to the next multiple of 32 strictly above the space needed, and never shrinks. Example:
  // Pos 30 and n 10 need 40, so the buffer becomes 64 bytes.
  if (FData.size() - FPos >= n) return;
  const std::size_t needed = FPos + n;
  FData.resize(needed / 32 * 32 + 32);
}

void TDynamicType::Append(const char* bytes, std::size_t n) {
  // Reserves spare bytes so the zero terminator fits after the data. Pos does not count the
  // terminator, so the next Append overwrites it.
  AssureSpace(n + 4);
  if (n > 0) std::memcpy(FData.data() + FPos, bytes, n);
  FPos += n;
  FData[FPos] = 0;
}

// --- Words

TFunction::TFunction(std::string name, std::string shortName, std::string argumentTypes,
                     int minArgs, TExpressionType resultType, TExprFunc func, bool isOperator,
                     int precedence)
    : TExprWord(std::move(name), func),
      FShortName(std::move(shortName)),
      FArgumentTypes(std::move(argumentTypes)),
      FMinArgs(isOperator ? static_cast<int>(FArgumentTypes.size()) : minArgs),
      FResultType(resultType),
      FIsOperator(isOperator),
      FPrecedence(precedence) {
  // An operator takes exactly as many arguments as it lists types, since FMinArgs is set to that
  // count; listing more types than kMaxArgs throws.
  if (FArgumentTypes.size() > kMaxArgs) throw EParserException(kTooManyArgumentTypes);
}

TConstant::TConstant(std::string name, TExpressionType type)
    : TExprWord(std::move(name), FuncConstant), FType(type) {}

TIntegerConstant::TIntegerConstant(std::string name, std::int32_t value)
    : TConstant(std::move(name), etInteger) {
  FValue.Put(value);
}
TFloatConstant::TFloatConstant(std::string name, double value)
    : TConstant(std::move(name), etFloat) {
  FValue.Put(value);
}
TStringConstant::TStringConstant(std::string name, std::string_view value)
    : TConstant(std::move(name), etString) {
  FValue.Append(value.data(), value.size());
}
TBooleanConstant::TBooleanConstant(std::string name, bool value)
    : TConstant(std::move(name), etBoolean) {
  FValue.Put(static_cast<std::uint8_t>(value ? 1 : 0));
}
// Holds the raw bytes a subtree produced when RemoveConstants evaluated it during compilation.
TFoldedConstant::TFoldedConstant(std::string name, TExpressionType type, std::string_view bytes)
    : TConstant(std::move(name), type) {
  FValue.Append(bytes.data(), bytes.size());
}

// Keeps the addresses of the owner's value pointer and length, not the values themselves, so a
// field refreshed between evaluations is seen without recompiling.
TVariable::TVariable(std::string name, TExpressionType type, const char* const* value,
                     const std::int32_t* length)
    : TExprWord(std::move(name), VariableFunc(type)), FType(type), FValue(value), FLength(length) {}

// --- Word lists

void TExpressList::Add(const TExprWord* word) {
  FWords.push_back(word);
  // Words with a short name are also listed separately, so Find can match them by either name.
  if (!word->ShortName().empty()) FShortWords.push_back(word);
}

void TExpressList::Remove(const TExprWord* word) {
  std::erase(FWords, word);
  std::erase(FShortWords, word);
}

void TExpressList::Clear() {
  FWords.clear();
  FShortWords.clear();
}

void TExpressList::AddAll(const TExpressList& other) {
  for (const TExprWord* word : other.FWords) Add(word);
}

// Full names across all words are tried before any short name, so a full-name match wins even over
// a word listed earlier.
const TExprWord* TExpressList::Find(std::string_view name) const {
  for (const TExprWord* word : FWords)
    if (SameText(word->Name(), name)) return word;
  for (const TExprWord* word : FShortWords)
    if (SameText(word->ShortName(), name)) return word;
  return nullptr;
}

// Overloads are later entries with the same full name. A word not in the list, such as a constant
// or a field variable, yields nullptr, so it has no overloads.
const TExprWord* TExpressList::NextOverload(const TExprWord* word) const {
  auto at = std::find(FWords.begin(), FWords.end(), word);
  if (at == FWords.end()) return nullptr;
  for (++at; at != FWords.end(); ++at)
    if (SameText((*at)->Name(), word->Name())) return *at;
  return nullptr;
}

// Arguments are packed from slot 0; counting stops at the first empty slot.
int TExpressionRec::ArgCount() const {
  int count = 0;
  while (count < kMaxArgs && ArgList[static_cast<std::size_t>(count)]) ++count;
  return count;
}

// --- Parser

TCustomExpressionParser::TCustomExpressionParser() = default;
TCustomExpressionParser::~TCustomExpressionParser() = default;

// The step pointers go first because they point into FTree's nodes; constants go last because the
// nodes refer to them.
void TCustomExpressionParser::ClearExpression() {
  FCurrentRec = nullptr;
  FLastRec = nullptr;
  FTree.reset();
  FConstantsList.clear();
}

// This is the last step linked. For a post-order list that is the root, or the root's last operand
// when the root is a string "+" with no step of its own.
TExpressionType TCustomExpressionParser::CompiledResultType() const {
  return FLastRec != nullptr ? FLastRec->ExprWord->ResultType() : etUnknown;
}

std::vector<TExprFunc> TCustomExpressionParser::Operations() const {
  std::vector<TExprFunc> operations;
  for (const TExpressionRec* rec = FCurrentRec; rec != nullptr; rec = rec->Next)
    operations.push_back(rec->Oper);
  return operations;
}

// A step marked ResetDest rewinds its destination before writing; any other step appends. With
// string fields A and B joined by "+", A's step writes "ab" from the start and B's step appends
// "cd", giving "abcd".
void TCustomExpressionParser::EvaluateCurrent() {
  for (TExpressionRec* rec = FCurrentRec; rec != nullptr; rec = rec->Next) {
    if (rec->ResetDest) rec->Res->Rewind();
    rec->Oper(*rec);
  }
}

// Empty text, or text that is only brackets such as "()", leaves no tree and no steps;
// EvaluateCurrent then does nothing.
void TCustomExpressionParser::CompileExpression(std::string_view text) {
  ClearExpression();
  try {
    const TWordRun words = ParseString(text);
    if (words.empty()) return;
    Check(words);
    FTree = MakeTree(words, 0, words.size());
    if (!FTree) return;
    CheckArguments(*FTree);
    if (FOptimize) RemoveConstants(FTree);
    std::vector<TDynamicType*> filled;
    MakeLinkedList(*FTree, &FExpResult, filled, FCurrentRec, FLastRec);
  } catch (...) {
    ClearExpression();
    throw;
  }
}

// Only plain spaces are skipped here. Any other blank byte scans as a one-byte symbol that trims
// to nothing, and the empty token is dropped.
TCustomExpressionParser::TWordRun TCustomExpressionParser::ParseString(std::string_view text) {
  text = Trim(text);
  TWordRun words;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    const TTokenKind kind = ScanToken(text, i);
    const std::string_view token = Trim(text.substr(start, i - start));
    if (!token.empty()) words.push_back(WordOfToken(token, kind));
  }
  return words;
}

TCustomExpressionParser::TTokenKind TCustomExpressionParser::ScanToken(std::string_view text,
                                                                       std::size_t& i) const {
  const std::size_t n = text.size();
  const char c = text[i];
  const auto skipDigits = [&] {
    while (i < n && IsDigit(text[i])) ++i;
  };
  // The hex mark followed by hex digits is a hex number; followed by none, it starts a name that
  // takes the mark and the name characters after it.
  if (c == FHexChar) {
    ++i;
    const std::size_t digits = i;
    while (i < n && IsHexDigit(text[i])) ++i;
    if (i > digits) return tkHex;
    while (i < n && IsNameChar(text[i])) ++i;
    return tkName;
  }
  // A number is digits with an optional separator and fraction, then an optional exponent; only a
  // lowercase 'e' starts the exponent.
  if (c == FDecimalSeparator || IsDigit(c)) {
    skipDigits();
    if (i < n && text[i] == FDecimalSeparator) {
      ++i;
      skipDigits();
    }
    if (i < n && text[i] == 'e') {
      ++i;
      if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
      skipDigits();
    }
    return tkNumber;
  }
  // Text runs to the next quote of the same kind, with no escapes. An unterminated text runs to
  // the end of the expression, and keeps its opening quote, because WordOfToken strips quotes only
  // when both ends match.
  if (c == '\'' || c == '"') {
    const std::size_t close = text.find(c, i + 1);
    i = close == std::string_view::npos ? n : close + 1;
    return tkString;
  }
  if (IsLetter(c) || c == '_') {
    while (i < n && IsNameChar(text[i])) ++i;
    return tkName;
  }
  // Any other byte is a one-byte symbol, or two bytes for the pairs below. Pairs are joined
  // whether or not the word list has a word for them.
  ++i;
  if (i < n) {
    const char next = text[i];
    if ((c == '<' || c == '>' || c == '=') && (next == '<' || next == '=' || next == '>'))
      ++i;
    else if ((c == '!' || c == ':') && next == '=')
      ++i;
    else if ((c == '&' || c == '|') && next == c)
      ++i;
  }
  return tkSymbol;
}

const TExprWord* TCustomExpressionParser::WordOfToken(std::string_view token, TTokenKind kind) {
  const std::string name(token);
  switch (kind) {
    // Hex digits after the one-byte mark are read as an unsigned 32-bit value, then stored as
    // int32: "FFFFFFFF" gives -1. More than eight significant digits overflow and throw.
    case tkHex: {
      std::uint32_t value = 0;
      const auto digits = token.substr(1);
      const auto [end, error] =
          std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
      if (error != std::errc() || end != digits.data() + digits.size())
        ConversionError(token, "integer value");
      return FConstantsList
          .emplace_back(std::make_unique<TIntegerConstant>(name, static_cast<std::int32_t>(value)))
          .get();
    }
    case tkNumber: {
      // A separator makes the number a float. Otherwise it must fit int32, so a value beyond that
      // range, or an exponent with no separator such as 1e5, throws a conversion error.
      if (token.find(FDecimalSeparator) != std::string_view::npos) {
        double value = 0;
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        if (error != std::errc() || end != token.data() + token.size())
          ConversionError(token, "floating point value");
        return FConstantsList.emplace_back(std::make_unique<TFloatConstant>(name, value)).get();
      }
      std::int32_t value = 0;
      const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
      if (error != std::errc() || end != token.data() + token.size())
        ConversionError(token, "integer value");
      return FConstantsList.emplace_back(std::make_unique<TIntegerConstant>(name, value)).get();
    }
    case tkString: {
      const bool quoted = token.size() >= 2 && token.front() == token.back();
      const std::string_view value = quoted ? token.substr(1, token.size() - 2) : token;
      return FConstantsList.emplace_back(std::make_unique<TStringConstant>(name, value)).get();
    }
    default:
      // Names and symbols go to the word list; each hex, number or string token instead creates a
      // new constant owned by FConstantsList.
      return WordFor(name);
  }
}

// A word in the list wins over a field of the same name here; CheckArguments can still fall back
// to the field when no overload fits.
const TExprWord* TCustomExpressionParser::WordFor(const std::string& word) {
  if (const TExprWord* found = FWordsList.Find(word)) return found;
  return HandleUnknownVariable(word);
}

// Only the overall bracket balance is counted first; the loop then rejects two operands in a row,
// a trailing "(", ")(", ")" followed by an operand, and an operand followed by "(".
void TCustomExpressionParser::Check(const TWordRun& words) const {
  int depth = 0;
  for (const TExprWord* word : words) {
    if (IsBracket(word, etLeftBracket)) ++depth;
    if (IsBracket(word, etRightBracket)) --depth;
  }
  if (depth != 0) throw EParserException(kUnequalBrackets);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const TExprWord* word = words[i];
    const TExprWord* next = i + 1 < words.size() ? words[i + 1] : nullptr;
    if (word->IsOperand() && next != nullptr && next->IsOperand())
      throw EParserException("Missing operator between '" + word->Name() + "' and '" +
                             next->Name() + "'");
    if (IsBracket(word, etLeftBracket) && next == nullptr)
      throw EParserException(kMissingClosingBracket);
    if (IsBracket(word, etRightBracket) && next != nullptr) {
      if (IsBracket(next, etLeftBracket)) throw EParserException(kMissingOperatorBrackets);
      if (next->IsOperand()) throw EParserException(kMissingOperatorAfterBracket);
    }
    if (word->IsOperand() && next != nullptr && IsBracket(next, etLeftBracket))
      throw EParserException(kMissingOperatorBeforeBracket);
  }
}

// Walks the overloads of a word for the one-argument operator, such as a unary minus among the "-"
// words.
const TFunction* TCustomExpressionParser::PrefixForm(const TExprWord* word) const {
  for (; word != nullptr; word = FWordsList.NextOverload(word))
    if (word->IsOperator() && static_cast<const TFunction*>(word)->MaxArgs() == 1)
      return static_cast<const TFunction*>(word);
  return nullptr;
}

std::unique_ptr<TExpressionRec> TCustomExpressionParser::MakeTree(const TWordRun& words,
                                                                  std::size_t first,
                                                                  std::size_t last) const {
  StripEnclosingBrackets(words, first, last);
  // A range that is empty after stripping yields no node, as for "()" or an empty call argument.
  if (first >= last) return nullptr;
  auto rec = std::make_unique<TExpressionRec>();
  rec->ExprWord = words[first];
  // A single word becomes a leaf with no arguments; whether it fits is judged later by
  // CheckArguments.
  if (last - first == 1) return rec;

  // For a prefix operator the left range is empty, so its operand lands in slot 0 and the slots
  // stay packed. "-a" thus gets one argument, and CheckArguments picks the one-argument overload.
  if (const std::size_t root = RootOperator(words, first, last); root != last) {
    rec->ExprWord = words[root];
    std::size_t slot = 0;
    if (auto left = MakeTree(words, first, root)) rec->ArgList[slot++] = std::move(left);
    if (auto right = MakeTree(words, root + 1, last)) rec->ArgList[slot] = std::move(right);
    return rec;
  }
  // With no operator at depth 0 and more than one word, the range must be a function call.
  if (!words[first]->IsFunction()) throw EParserException(kOperatorFunctionMissing);
  rec->WantsFunction = true;
  if (first + 1 < last && IsBracket(words[first + 1], etLeftBracket))
    AddFunctionArguments(*rec, words, first + 2, last);
  return rec;
}

std::size_t TCustomExpressionParser::RootOperator(const TWordRun& words, std::size_t first,
                                                  std::size_t last) const {
  // The loosest-binding operator at depth 0. Of equal binary operators the
  // rightmost, so that they group from the left; of equal prefixes the
  // leftmost, which takes the rest as its operand.
  std::ptrdiff_t depth = 0;
  std::size_t root = last;
  int best = -1;
  for (std::size_t j = first; j < last; ++j) {
    const TExprWord* word = words[j];
    if (IsBracket(word, etLeftBracket)) ++depth;
    if (IsBracket(word, etRightBracket)) --depth;
    if (depth != 0 || !word->IsOperator()) continue;
    // A larger Precedence binds more loosely, because the largest becomes the root. In "a-b-c" the
    // >= test makes the second minus the root, giving (a-b)-c.
    const TFunction* prefix = AtOperandPlace(words, first, j) ? PrefixForm(word) : nullptr;
    if (prefix != nullptr ? prefix->Precedence() > best
                          : static_cast<const TFunction*>(word)->Precedence() >= best) {
      best = prefix != nullptr ? prefix->Precedence()
                               : static_cast<const TFunction*>(word)->Precedence();
      root = j;
    }
  }
  return root;
}

// Depth starts at 1 for the call's "(" already passed. A comma at depth 1, or the matching ")",
// ends an argument, and the walk stops there. "f()" stores no node in slot 0, so its ArgCount is
// 0.
void TCustomExpressionParser::AddFunctionArguments(TExpressionRec& rec, const TWordRun& words,
                                                   std::size_t first, std::size_t last) const {
  std::size_t argStart = first;
  std::size_t slot = 0;
  std::ptrdiff_t depth = 1;
  for (std::size_t j = first; j < last && depth > 0; ++j) {
    const TExprWord* word = words[j];
    if (IsBracket(word, etLeftBracket)) ++depth;
    if (IsBracket(word, etRightBracket)) --depth;
    const bool endsArgument = (depth == 1 && IsBracket(word, etComma)) || depth == 0;
    if (!endsArgument) continue;
    if (slot == kMaxArgs) throw EParserException(kTooManyArguments);
    rec.ArgList[slot++] = MakeTree(words, argStart, j);
    argStart = j + 1;
  }
}

// Arguments are resolved first, so their result types are final before this node's overloads are
// matched. Overloads are tried in list order and the first that fits is kept. The error thrown is
// the misfit of the last word tried.
void TCustomExpressionParser::CheckArguments(TExpressionRec& rec) {
  for (auto& arg : rec.ArgList)
    if (arg) CheckArguments(*arg);
  std::string_view misfit;
  for (const TExprWord* word = rec.ExprWord; word != nullptr;
       word = FWordsList.NextOverload(word)) {
    misfit = Misfit(rec, word);
    if (misfit.empty()) {
      rec.ExprWord = word;
      return;
    }
  }
  // A name that is not a call, and fits no listed word, is retried as an unknown variable, so a
  // field can share a function's name.
  if (!rec.WantsFunction) {
    rec.ExprWord = HandleUnknownVariable(rec.ExprWord->Name());
    misfit = Misfit(rec, rec.ExprWord);
    if (misfit.empty()) return;
  }
  throw EParserException(std::string(misfit));
}

void TCustomExpressionParser::RemoveConstants(std::unique_ptr<TExpressionRec>& rec) {
  if (!rec) return;
  const TExprWord* word = rec->ExprWord;
  const TExpressionType type = word->ResultType();
  // Only operator or function nodes are folded, only when nothing below reads the record, and only
  // for string, boolean or float results; other nodes are searched deeper for foldable subtrees.
  if (!word->IsOperand() && !SubtreeHasVariable(*rec) &&
      (type == etString || type == etBoolean || type == etFloat)) {
    TDynamicType value(kArgBufferSize);
    std::vector<TDynamicType*> filled;
    TExpressionRec* first = nullptr;
    TExpressionRec* last = nullptr;
    // The subtree is linked and run into a local buffer. Its links die with the node replaced
    // below, before the whole tree is linked for real.
    MakeLinkedList(*rec, &value, filled, first, last);
    for (TExpressionRec* step = first; step != nullptr; step = step->Next) {
      if (step->ResetDest) step->Res->Rewind();
      step->Oper(*step);
    }
    // A string keeps every byte written; a fixed type keeps only its width, so a boolean keeps 1
    // byte.
    const std::size_t length = type == etString ? value.Pos() : FixedSize(type);
    auto& constant = FConstantsList.emplace_back(std::make_unique<TFoldedConstant>(
        word->Name(), type, std::string_view(value.Data(), length)));
    // Replacing the node frees the old subtree and its argument buffers; the value was copied into
    // the constant first.
    rec = std::make_unique<TExpressionRec>();
    rec->ExprWord = constant.get();
    return;
  }
  for (auto& arg : rec->ArgList) RemoveConstants(arg);
}

// Arguments are linked before their node, so each step finds its argument buffers already filled
// when it runs.
void TCustomExpressionParser::MakeLinkedList(TExpressionRec& rec, TDynamicType* dest,
                                             std::vector<TDynamicType*>& filled,
                                             TExpressionRec*& first, TExpressionRec*& last) const {
  const TExprWord* word = rec.ExprWord;
  if (word->ExprFunc() == nullptr) {
    // The string "+": its operands write side by side into its destination.
    for (auto& arg : rec.ArgList)
      if (arg) MakeLinkedList(*arg, dest, filled, first, last);
    return;
  }
  rec.Oper = word->ExprFunc();
  for (std::size_t i = 0; i < kMaxArgs && rec.ArgList[i]; ++i) {
    // A size of 0 marks a buffer not yet made; it is allocated once and kept across relinking.
    if (rec.Args[i].Size() == 0) rec.Args[i] = TDynamicType(kArgBufferSize);
    rec.ArgsType[i] = rec.ArgList[i]->ExprWord->ResultType();
    MakeLinkedList(*rec.ArgList[i], &rec.Args[i], filled, first, last);
  }
  rec.Res = dest;
  // The first step linked to write into a buffer rewinds it; later steps writing into the same
  // buffer append. That is how the operands of a string "+" end up side by side.
  rec.ResetDest = std::find(filled.begin(), filled.end(), dest) == filled.end();
  if (rec.ResetDest) filled.push_back(dest);
  // Variable steps are given the addresses their function reads through at evaluation time.
  if (word->IsVariable()) {
    const auto& variable = static_cast<const TVariable&>(*word);
    rec.VarValue = variable.ValuePtr();
    rec.VarLength = variable.LengthPtr();
  }
  // This node becomes the new tail, so any link it kept from an earlier pass is cleared.
  rec.Next = nullptr;
  if (first == nullptr)
    first = &rec;
  else
    last->Next = &rec;
  last = &rec;
}

}  // namespace varkelo
