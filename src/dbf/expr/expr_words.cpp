/*
 * Defines the words every expression can use and the operations behind them, built once into a
 * shared set on first use. Each operator is registered as one overload per combination of argument
 * type letters. Its operation reads typed values from the start of the node's argument buffers and
 * appends its result to Res, booleans as one byte. String comparisons sit in lists split by case
 * handling and, for =, by whether a star pattern applies; the other words, named functions
 * included, sit in General. The set owns the words, and the lists only point at them.
 */
#include "dbf/expr/expr_words.h"

#include <compare>
#include <cstring>
#include <string>
#include <type_traits>

#include "dbf/core/dbf_common.h"
#include "dbf/expr/expr_support.h"
#include "dbf/expr/fox_functions.h"

namespace varkelo {

namespace {

// A smaller number binds tighter: a sign before * and /, these before + and -.
constexpr int kSignPrecedence = 20;
constexpr int kMultiplicativePrecedence = 30;
constexpr int kAdditivePrecedence = 40;
constexpr int kComparisonPrecedence = 80;
// NOT at 85 binds looser than the comparisons, so NOT a = b negates the comparison, and tighter
// than AND; AND at 90 binds before OR at 100.
constexpr int kNotPrecedence = 85;
constexpr int kAndPrecedence = 90;
constexpr int kOrPrecedence = 100;

// The C++ type of a value held for a type letter.
template <char Letter>
struct TValueOf;
template <>
struct TValueOf<'I'> {
  using Type = std::int32_t;
};
template <>
struct TValueOf<'L'> {
  using Type = std::int64_t;
};
template <>
struct TValueOf<'F'> {
  using Type = double;
};

// Reads the letter's C++ type from the first bytes of argument buffer i; only I, L and F have a
// type here.
template <char Letter>
typename TValueOf<Letter>::Type Arg(const TExpressionRec& rec, std::size_t i) {
  return LoadRaw<typename TValueOf<Letter>::Type>(rec.Args[i].Data());
}

std::string_view TextArg(const TExpressionRec& rec, std::size_t i) {
  return rec.Args[i].Text();
}

// Booleans are one byte, 1 or 0, and NOT, AND and OR test only that first byte.
void PutBoolean(TExpressionRec& rec, bool value) {
  rec.Res->Put(static_cast<std::uint8_t>(value ? 1 : 0));
}

// --- Arithmetic: a whole number meets a float as a double and a 32-bit
// number meets a 64-bit one as 64 bits.

struct TAdd {
  static double Do(double a, double b) { return a + b; }
  template <typename T>
  static T Do(T a, T b) {
    return WrapAdd(a, b);
  }
};
struct TSub {
  static double Do(double a, double b) { return a - b; }
  template <typename T>
  static T Do(T a, T b) {
    return WrapSub(a, b);
  }
};
struct TMul {
  static double Do(double a, double b) { return a * b; }
  template <typename T>
  static T Do(T a, T b) {
    return WrapMul(a, b);
  }
};
struct TDiv {
  static double Do(double a, double b) { return a / b; }
  template <typename T>
  static T Do(T a, T b) {
    return SafeDiv(a, b);
  }
};

// The operand letters pick the arithmetic at compile time. Any F makes both doubles; otherwise any
// L widens both to 64 bits. So 7 / 2 with II gives 3 through SafeDiv, and 7 / 2.0 with IF gives
// 3.5. 2147483647 + 1 wraps to -2147483648 with II but gives 2147483648 with IL.
template <char A, char B, typename TOp>
void FuncArithmetic(TExpressionRec& rec) {
  const auto a = Arg<A>(rec, 0);
  const auto b = Arg<B>(rec, 1);
  if constexpr (A == 'F' || B == 'F')
    rec.Res->Put(TOp::Do(static_cast<double>(a), static_cast<double>(b)));
  else if constexpr (A == 'L' || B == 'L')
    rec.Res->Put(TOp::Do(static_cast<std::int64_t>(a), static_cast<std::int64_t>(b)));
  else
    rec.Res->Put(TOp::Do(a, b));
}

// --- Signs before an operand; the smallest whole number negated wraps to itself.

struct TNegate {
  static double Do(double a) { return -a; }
  template <typename T>
  static T Do(T a) {
    return WrapSub(T{0}, a);
  }
};
struct TPlus {
  template <typename T>
  static T Do(T a) {
    return a;
  }
};

// Writes the type it reads; for doubles TNegate's non-template Do is the better match, while TPlus
// returns any type as read.
template <char A, typename TOp>
void FuncSign(TExpressionRec& rec) {
  rec.Res->Put(TOp::Do(Arg<A>(rec, 0)));
}

// --- Numeric comparisons, exact also between whole numbers and floats.

template <typename TA, typename TB>
std::partial_ordering CompareNumbers(TA a, TB b) {
  // Two whole numbers compare as int64. A whole number against a double goes through CompareExact,
  // and when the double comes first, 0 <=> reverses the result: 2.5 against 2 gets less from
  // CompareExact(2, 2.5), reversed to greater. A NaN gives unordered, so =, <, >, <= and >= are
  // false and <> is true.
  if constexpr (std::is_floating_point_v<TA> && std::is_floating_point_v<TB>)
    return a <=> b;
  else if constexpr (std::is_floating_point_v<TB>)
    return CompareExact(static_cast<std::int64_t>(a), b);
  else if constexpr (std::is_floating_point_v<TA>)
    return 0 <=> CompareExact(static_cast<std::int64_t>(b), a);
  else
    return static_cast<std::int64_t>(a) <=> static_cast<std::int64_t>(b);
}

// Each test has one form for the ordering of numbers and one for the -1, 0 or 1 of CompareTexts.
struct TEq {
  static bool Holds(std::partial_ordering o) { return o == 0; }
  static bool Holds(int c) { return c == 0; }
};
struct TNe {
  static bool Holds(std::partial_ordering o) { return o != 0; }
  static bool Holds(int c) { return c != 0; }
};
struct TLt {
  static bool Holds(std::partial_ordering o) { return o < 0; }
  static bool Holds(int c) { return c < 0; }
};
struct TGt {
  static bool Holds(std::partial_ordering o) { return o > 0; }
  static bool Holds(int c) { return c > 0; }
};
struct TLe {
  static bool Holds(std::partial_ordering o) { return o <= 0; }
  static bool Holds(int c) { return c <= 0; }
};
struct TGe {
  static bool Holds(std::partial_ordering o) { return o >= 0; }
  static bool Holds(int c) { return c >= 0; }
};

template <char A, char B, typename TCmp>
void FuncCompare(TExpressionRec& rec) {
  PutBoolean(rec, TCmp::Holds(CompareNumbers(Arg<A>(rec, 0), Arg<B>(rec, 1))));
}

template <bool CaseInsensitive, typename TCmp>
void FuncStrCompare(TExpressionRec& rec) {
  PutBoolean(rec, TCmp::Holds(CompareTexts(TextArg(rec, 0), TextArg(rec, 1), CaseInsensitive)));
}

template <bool CaseInsensitive>
void FuncPatternEqual(TExpressionRec& rec) {
  PutBoolean(rec, MatchesPattern(TextArg(rec, 0), TextArg(rec, 1), CaseInsensitive));
}

// --- Logic: both operands are always evaluated.

void FuncNot(TExpressionRec& rec) {
  PutBoolean(rec, rec.Args[0].Data()[0] == 0);
}
void FuncAnd(TExpressionRec& rec) {
  PutBoolean(rec, rec.Args[0].Data()[0] != 0 && rec.Args[1].Data()[0] != 0);
}
void FuncOr(TExpressionRec& rec) {
  PutBoolean(rec, rec.Args[0].Data()[0] != 0 || rec.Args[1].Data()[0] != 0);
}

// --- Functions

std::int32_t OptionalInt(const TExpressionRec& rec, std::size_t i) {
  // An argument past ArgCount reads as 0.
  return static_cast<int>(i) < rec.ArgCount() ? Arg<'I'>(rec, i) : 0;
}

// The width counts as given once a second argument exists, and decimals default to 0: STR(5.7)
// gives "6" from the fixed form with no places, and STR(-5, 4) gives "  -5".
template <char A>
void FuncStr(TExpressionRec& rec) {
  const bool hasWidth = rec.ArgCount() > 1;
  const std::int32_t width = OptionalInt(rec, 1);
  const std::int32_t decimals = OptionalInt(rec, 2);
  std::string text;
  if constexpr (A == 'F')
    AppendFloatStr(text, Arg<A>(rec, 0), width, hasWidth, decimals);
  else
    AppendIntegerStr(text, Arg<A>(rec, 0), width, hasWidth, decimals);
  rec.Res->Append(text.data(), text.size());
}

// The date argument is read through the F form, as a double, and written as yyyymmdd.
void FuncDtos(TExpressionRec& rec) {
  std::string text;
  AppendDateStr(text, Arg<'F'>(rec, 0));
  rec.Res->Append(text.data(), text.size());
}

void FuncSubString(TExpressionRec& rec) {
  const std::string_view text = TextArg(rec, 0);
  // Start and count are widened to 64 bits, so start - 1 and size + 1 cannot overflow.
  const std::int64_t start = Arg<'I'>(rec, 1);
  const std::int64_t count = Arg<'I'>(rec, 2);
  // A start outside the text (below 1 or beyond its end) gives no characters.
  if (start < 1 || start > static_cast<std::int64_t>(text.size()) + 1 || count <= 0) {
    // Even an empty result goes through Append, which still writes the 0 byte behind it.
    rec.Res->Append(nullptr, 0);
    return;
  }
  // substr clips the count at the text's end: SUBSTR("HELLO", 2, 3) gives "ELL", SUBSTR("HELLO",
  // 4, 10) gives "LO", and a start of 6 gives an empty text.
  const std::string_view part =
      text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
  rec.Res->Append(part.data(), part.size());
}

template <char (*Convert)(char)>
void FuncChangeCase(TExpressionRec& rec) {
  const std::string_view text = TextArg(rec, 0);
  rec.Res->Append(text.data(), text.size());
  // The text is copied first and then converted in place; its copy is the last text.size() bytes
  // before the write position.
  char* at = rec.Res->Data() + rec.Res->Pos() - text.size();
  for (std::size_t i = 0; i < text.size(); ++i) at[i] = Convert(at[i]);
}

// The operations IsLocaleSensitiveOperation reports are both case changes, every case-insensitive
// text comparison, both pattern forms of =, and the case-sensitive <, >, <= and >=. The
// case-sensitive = and <> are not listed.
constexpr TExprFunc kLocaleSensitive[] = {
    FuncChangeCase<AnsiUpper1252>, FuncChangeCase<AnsiLower1252>, FuncStrCompare<true, TEq>,
    FuncStrCompare<true, TNe>,     FuncStrCompare<true, TLt>,     FuncStrCompare<true, TGt>,
    FuncStrCompare<true, TLe>,     FuncStrCompare<true, TGe>,     FuncPatternEqual<true>,
    FuncPatternEqual<false>,       FuncStrCompare<false, TLt>,    FuncStrCompare<false, TGt>,
    FuncStrCompare<false, TLe>,    FuncStrCompare<false, TGe>};

// --- The shared lists

struct TWordSet {
  // Owns every word; the lists hold plain pointers into it, valid while the set lives.
  std::vector<std::unique_ptr<TExprWord>> Words;
  TExpressList General;
  // The General pair of string lists gets <>, <, >, <= and >=. The NoPartial pair gets the plain
  // =, and the Partial pair the star-pattern =.
  TExpressList InsensGeneral;
  TExpressList SensGeneral;
  TExpressList InsensNoPartial;
  TExpressList SensNoPartial;
  TExpressList InsensPartial;
  TExpressList SensPartial;

  // Registers the word in one list and takes ownership; the order of calls is the order that
  // overloads of one name keep in that list.
  void Add(TExpressList& list, std::unique_ptr<TExprWord> word) {
    list.Add(word.get());
    Words.push_back(std::move(word));
  }
  void Operator(TExpressList& list, const char* name, const char* argumentTypes,
                TExpressionType result, TExprFunc func, int precedence) {
    Add(list,
        std::make_unique<TFunction>(name, "", argumentTypes, 0, result, func, true, precedence));
  }
  void Function(const char* name, const char* shortName, const char* argumentTypes, int minArgs,
                TExpressionType result, TExprFunc func) {
    Add(General,
        std::make_unique<TFunction>(name, shortName, argumentTypes, minArgs, result, func));
  }

  // Nine overloads per operator, one per pair of I, L and F. Any F gives etFloat, else any L gives
  // etLargeInt, else etInteger, matching what FuncArithmetic writes.
  template <typename TOp>
  void Arithmetic(const char* name, int precedence) {
    Operator(General, name, "FF", etFloat, FuncArithmetic<'F', 'F', TOp>, precedence);
    Operator(General, name, "FI", etFloat, FuncArithmetic<'F', 'I', TOp>, precedence);
    Operator(General, name, "IF", etFloat, FuncArithmetic<'I', 'F', TOp>, precedence);
    Operator(General, name, "FL", etFloat, FuncArithmetic<'F', 'L', TOp>, precedence);
    Operator(General, name, "LF", etFloat, FuncArithmetic<'L', 'F', TOp>, precedence);
    Operator(General, name, "II", etInteger, FuncArithmetic<'I', 'I', TOp>, precedence);
    Operator(General, name, "IL", etLargeInt, FuncArithmetic<'I', 'L', TOp>, precedence);
    Operator(General, name, "LI", etLargeInt, FuncArithmetic<'L', 'I', TOp>, precedence);
    Operator(General, name, "LL", etLargeInt, FuncArithmetic<'L', 'L', TOp>, precedence);
  }

  // A sign before a number: one argument, kept in its type.
  template <typename TOp>
  void Sign(const char* name) {
    // These one-letter forms share their names with the binary + and -, and come after those
    // overloads.
    Operator(General, name, "I", etInteger, FuncSign<'I', TOp>, kSignPrecedence);
    Operator(General, name, "L", etLargeInt, FuncSign<'L', TOp>, kSignPrecedence);
    Operator(General, name, "F", etFloat, FuncSign<'F', TOp>, kSignPrecedence);
  }

  template <typename TCmp>
  void Comparison(const char* name) {
    const auto add = [&](const char* argumentTypes, TExprFunc func) {
      Operator(General, name, argumentTypes, etBoolean, func, kComparisonPrecedence);
    };
    add("FF", FuncCompare<'F', 'F', TCmp>);
    add("FI", FuncCompare<'F', 'I', TCmp>);
    add("IF", FuncCompare<'I', 'F', TCmp>);
    add("II", FuncCompare<'I', 'I', TCmp>);
    add("LL", FuncCompare<'L', 'L', TCmp>);
    add("LF", FuncCompare<'L', 'F', TCmp>);
    add("FL", FuncCompare<'F', 'L', TCmp>);
    add("LI", FuncCompare<'L', 'I', TCmp>);
    add("IL", FuncCompare<'I', 'L', TCmp>);
    // For =, the string overloads go to the NoPartial lists, so the General string lists hold no
    // =; the pattern = goes to the Partial lists in the constructor.
    TExpressList& insens = std::is_same_v<TCmp, TEq> ? InsensNoPartial : InsensGeneral;
    TExpressList& sens = std::is_same_v<TCmp, TEq> ? SensNoPartial : SensGeneral;
    Operator(insens, name, "SS", etBoolean, FuncStrCompare<true, TCmp>, kComparisonPrecedence);
    Operator(sens, name, "SS", etBoolean, FuncStrCompare<false, TCmp>, kComparisonPrecedence);
  }

  // The order here is the overload order within each name: for +, the string overload comes first,
  // then the nine numeric ones, then the three signs.
  TWordSet() {
    Add(General, std::make_unique<TBracketWord>("(", etLeftBracket));
    Add(General, std::make_unique<TBracketWord>(")", etRightBracket));
    Add(General, std::make_unique<TBracketWord>(",", etComma));
    Operator(General, "+", "SS", etString, nullptr, kAdditivePrecedence);
    Arithmetic<TAdd>("+", kAdditivePrecedence);
    Arithmetic<TSub>("-", kAdditivePrecedence);
    Arithmetic<TMul>("*", kMultiplicativePrecedence);
    Arithmetic<TDiv>("/", kMultiplicativePrecedence);
    Sign<TPlus>("+");
    Sign<TNegate>("-");
    Comparison<TEq>("=");
    Comparison<TNe>("<>");
    Comparison<TLt>("<");
    Comparison<TGt>(">");
    Comparison<TLe>("<=");
    Comparison<TGe>(">=");
    Operator(InsensPartial, "=", "SS", etBoolean, FuncPatternEqual<true>, kComparisonPrecedence);
    Operator(SensPartial, "=", "SS", etBoolean, FuncPatternEqual<false>, kComparisonPrecedence);
    Operator(General, "NOT", "B", etBoolean, FuncNot, kNotPrecedence);
    Operator(General, "AND", "BB", etBoolean, FuncAnd, kAndPrecedence);
    Operator(General, "OR", "BB", etBoolean, FuncOr, kOrPrecedence);
    Function("STR", "", "FII", 1, etString, FuncStr<'F'>);
    Function("STR", "", "III", 1, etString, FuncStr<'I'>);
    Function("STR", "", "LII", 1, etString, FuncStr<'L'>);
    Function("DTOS", "", "D", 1, etString, FuncDtos);
    Function("SUBSTR", "SUBS", "SII", 3, etString, FuncSubString);
    Function("UPPERCASE", "UPPER", "S", 1, etString, FuncChangeCase<AnsiUpper1252>);
    Function("LOWERCASE", "LOWER", "S", 1, etString, FuncChangeCase<AnsiLower1252>);
    // FoxPro's functions that real keys use.
    Function("ALLTRIM", "", "S", 1, etString, FuncAllTrim);
    Function("LTRIM", "", "S", 1, etString, FuncLTrim);
    Function("RTRIM", "", "S", 1, etString, FuncRTrim);
    Function("TRIM", "", "S", 1, etString, FuncRTrim);
    Function("PADL", "", "SIS", 2, etString, FuncPadLeft);
    Function("PADR", "", "SIS", 2, etString, FuncPadRight);
    Function("LEFT", "", "SI", 2, etString, FuncLeft);
    Function("RIGHT", "", "SI", 2, etString, FuncRight);
    Function("VAL", "", "S", 1, etFloat, FuncVal);
    Function("DTOC", "", "DI", 2, etString, FuncDtocSortable);
    Function("TTOC", "", "DI", 2, etString, FuncTtocSortable);
    // IIF has one overload per result type, with both branches of that same type.
    Function("IIF", "", "BSS", 3, etString, FuncIifText);
    Function("IIF", "", "BII", 3, etInteger, FuncIifInteger);
    Function("IIF", "", "BLL", 3, etLargeInt, FuncIifLargeInt);
    Function("IIF", "", "BFF", 3, etFloat, FuncIifFloat);
    Function("IIF", "", "BDD", 3, etDateTime, FuncIifDateTime);
    Function("IIF", "", "BBB", 3, etBoolean, FuncIifBoolean);
    Function("BINTOC", "", "II", 1, etString, FuncBinToC);
  }
};

// The function-local static is built on the first call, once even when first calls come
// concurrently, and lives to the end of the program.
const TWordSet& Words() {
  static const TWordSet words;
  return words;
}

}  // namespace

const TExpressList& DbfWordsGeneralList() {
  return Words().General;
}
const TExpressList& DbfWordsInsensGeneralList() {
  return Words().InsensGeneral;
}
const TExpressList& DbfWordsSensGeneralList() {
  return Words().SensGeneral;
}
const TExpressList& DbfWordsInsensNoPartialList() {
  return Words().InsensNoPartial;
}
const TExpressList& DbfWordsSensNoPartialList() {
  return Words().SensNoPartial;
}
const TExpressList& DbfWordsInsensPartialList() {
  return Words().InsensPartial;
}
const TExpressList& DbfWordsSensPartialList() {
  return Words().SensPartial;
}

// A linear search through the 14 listed operations, comparing function pointers.
bool IsLocaleSensitiveOperation(TExprFunc func) {
  for (const TExprFunc sensitive : kLocaleSensitive)
    if (func == sensitive) return true;
  return false;
}

}  // namespace varkelo
