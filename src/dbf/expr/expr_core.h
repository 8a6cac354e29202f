// The core of the dBase expression compiler: value types, growing buffers,
// the words an expression is made of (operators, functions, constants,
// variables, brackets), word lists, the compiled nodes and the parser that
// turns a text into a flat list of operations and runs it.
//
// Compiling reads the words, checks their sequence, builds a tree by
// precedence as dBase computes (a sign before an operand binds tightest, then
// * and /, then + and -; equal binary operators group from the left, so
// 10-3-2 is 5), checks the argument
// types against the words' overloads, folds constant sub-expressions and links
// the nodes into one list in evaluation order. Evaluating runs that list; every
// node writes into a buffer that only grows, so evaluation does not allocate
// once the buffers have reached their working size.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace varkelo {

enum TExpressionType {
  etInteger,
  etString,
  etBoolean,
  etLargeInt,
  etFloat,
  etDateTime,
  etLeftBracket,
  etRightBracket,
  etComma,
  etUnknown
};

// The letter of an argument type list (I, S, B, L, F, D); etUnknown for others.
TExpressionType ExprCharToExprType(char letter);
// "etInteger", "etString", ...
std::string_view ExpressionTypeName(TExpressionType type);

inline constexpr char kUnequalBrackets[] = "Unequal brackets";
inline constexpr char kMissingClosingBracket[] = "Missing closing bracket";
inline constexpr char kMissingOperatorBrackets[] = "Missing operator between )(";
inline constexpr char kMissingOperatorAfterBracket[] =
    "Missing operator between ) and constant/variable";
inline constexpr char kMissingOperatorBeforeBracket[] =
    "Missing operator between constant/variable and (";
inline constexpr char kOperatorFunctionMissing[] = "Operator/function missing";
inline constexpr char kTooFewArguments[] = "Function or operand has too few arguments";
inline constexpr char kTooManyArguments[] = "Function or operand has too many arguments";
inline constexpr char kArgumentTypeMismatch[] = "Argument type mismatch";
inline constexpr char kTooManyArgumentTypes[] = "Too many arguments";

inline constexpr int kMaxArgs = 6;

// A growing buffer: bytes from the start to the write position hold the
// value; growing keeps the position. Texts are followed by a 0 byte.
class TDynamicType {
 public:
  explicit TDynamicType(std::size_t size = 0) : FData(size) {}
  char* Data() { return FData.data(); }
  const char* Data() const { return FData.data(); }
  std::size_t Pos() const { return FPos; }
  std::size_t Size() const { return FData.size(); }
  void Rewind() { FPos = 0; }
  // Grows (to the needed size rounded down to 32, plus 32) when fewer than n
  // bytes remain after the position.
  void AssureSpace(std::size_t n);
  // Copies n bytes at the position, advances past them and puts a 0 byte behind.
  void Append(const char* bytes, std::size_t n);
  // Stores a fixed-size value at the position and advances past it.
  template <typename T>
  void Put(const T& value);
  std::string_view Text() const { return {FData.data(), FPos}; }

 private:
  std::vector<char> FData;
  std::size_t FPos = 0;
};

struct TExpressionRec;
// An operation: reads the node's argument buffers, writes into its destination.
using TExprFunc = void (*)(TExpressionRec& rec);

class TExprWord {
 public:
  TExprWord(std::string name, TExprFunc func) : FName(std::move(name)), FExprFunc(func) {}
  virtual ~TExprWord() = default;
  TExprWord(const TExprWord&) = delete;
  TExprWord& operator=(const TExprWord&) = delete;

  const std::string& Name() const { return FName; }
  TExprFunc ExprFunc() const { return FExprFunc; }
  virtual TExpressionType ResultType() const = 0;
  // Constants and variables.
  virtual bool IsOperand() const { return false; }
  virtual bool IsVariable() const { return false; }
  virtual bool IsFunction() const { return false; }
  virtual bool IsOperator() const { return false; }
  // A word whose value changes from record to record without a variable
  // (DELETED()): never folded into a constant.
  virtual bool ReadsRecord() const { return false; }
  virtual std::string_view ShortName() const { return {}; }

 private:
  std::string FName;
  TExprFunc FExprFunc;
};

// An operator or a named function with one type letter per argument.
class TFunction : public TExprWord {
 public:
  // Raises EParserException "Too many arguments" for an argument type list over 6 letters.
  TFunction(std::string name, std::string shortName, std::string argumentTypes, int minArgs,
            TExpressionType resultType, TExprFunc func, bool isOperator = false,
            int precedence = 0);
  TExpressionType ResultType() const override { return FResultType; }
  bool IsFunction() const override { return true; }
  bool IsOperator() const override { return FIsOperator; }
  std::string_view ShortName() const override { return FShortName; }
  const std::string& ArgumentTypes() const { return FArgumentTypes; }
  int MaxArgs() const { return static_cast<int>(FArgumentTypes.size()); }
  int MinArgs() const { return FMinArgs; }
  int Precedence() const { return FPrecedence; }

 private:
  std::string FShortName;
  std::string FArgumentTypes;
  int FMinArgs;
  TExpressionType FResultType;
  bool FIsOperator;
  int FPrecedence;
};

// A literal; its value is held as it stands in a buffer.
class TConstant : public TExprWord {
 public:
  TConstant(std::string name, TExpressionType type);
  TExpressionType ResultType() const override { return FType; }
  bool IsOperand() const override { return true; }
  const TDynamicType& Value() const { return FValue; }

 protected:
  TDynamicType FValue{32};

 private:
  TExpressionType FType;
};

class TIntegerConstant : public TConstant {
 public:
  TIntegerConstant(std::string name, std::int32_t value);
};
class TFloatConstant : public TConstant {
 public:
  TFloatConstant(std::string name, double value);
};
class TStringConstant : public TConstant {
 public:
  TStringConstant(std::string name, std::string_view value);
};
class TBooleanConstant : public TConstant {
 public:
  TBooleanConstant(std::string name, bool value);
};
// A folded sub-expression of any type, its value bytes as evaluated.
class TFoldedConstant : public TConstant {
 public:
  TFoldedConstant(std::string name, TExpressionType type, std::string_view bytes);
};

// A named value read through a pointer: *Value points at the bytes of the
// current value; for texts *Length is their count.
class TVariable : public TExprWord {
 public:
  TVariable(std::string name, TExpressionType type, const char* const* value,
            const std::int32_t* length);
  TExpressionType ResultType() const override { return FType; }
  bool IsOperand() const override { return true; }
  bool IsVariable() const override { return true; }
  const char* const* ValuePtr() const { return FValue; }
  const std::int32_t* LengthPtr() const { return FLength; }

 private:
  TExpressionType FType;
  const char* const* FValue;
  const std::int32_t* FLength;
};

class TBracketWord : public TExprWord {
 public:
  TBracketWord(std::string name, TExpressionType type)
      : TExprWord(std::move(name), nullptr), FType(type) {}
  TExpressionType ResultType() const override { return FType; }

 private:
  TExpressionType FType;
};

// Words sorted by name without regard to case (overloads keep their order),
// with a second index by the short names of functions that have one.
class TExpressList {
 public:
  void Add(const TExprWord* word);
  void Remove(const TExprWord* word);
  void Clear();
  void AddAll(const TExpressList& other);
  // The first word of that name, else of that short name; nullptr when none.
  const TExprWord* Find(std::string_view name) const;
  // The word after `word` with the same name, nullptr when none.
  const TExprWord* NextOverload(const TExprWord* word) const;

 private:
  std::vector<const TExprWord*> FWords;
  std::vector<const TExprWord*> FShortWords;
};

struct TExpressionRec {
  TExprFunc Oper = nullptr;
  TExpressionRec* Next = nullptr;
  TDynamicType* Res = nullptr;
  const TExprWord* ExprWord = nullptr;
  // A variable node: the value and length pointers of its word.
  const char* const* VarValue = nullptr;
  const std::int32_t* VarLength = nullptr;
  bool ResetDest = false;
  bool WantsFunction = false;
  std::array<TDynamicType, kMaxArgs> Args;
  std::array<TExpressionType, kMaxArgs> ArgsType{};
  std::array<std::unique_ptr<TExpressionRec>, kMaxArgs> ArgList;

  int ArgCount() const;
};

class TCustomExpressionParser {
 public:
  TCustomExpressionParser();
  virtual ~TCustomExpressionParser();
  TCustomExpressionParser(const TCustomExpressionParser&) = delete;
  TCustomExpressionParser& operator=(const TCustomExpressionParser&) = delete;

  // Compiles the text (an empty one to nothing) into the operation list,
  // replacing the one held. Raises EParserException with the compiler's
  // messages, EDbfError from HandleUnknownVariable and EConvertError for
  // numbers out of range; nothing is held after a failure.
  void CompileExpression(std::string_view text);
  void ClearExpression();
  // Runs the operation list; the value lies at the start of ExpResult().
  void EvaluateCurrent();
  const TDynamicType& ExpResult() const { return FExpResult; }
  // Of the last operation; etUnknown when none.
  TExpressionType CompiledResultType() const;
  // The operations of the list, in evaluation order.
  std::vector<TExprFunc> Operations() const;

 protected:
  // Defines a name the word list lacks and returns its word; raises when it cannot.
  virtual const TExprWord* HandleUnknownVariable(const std::string& name) = 0;
  TExpressList& WordsList() { return FWordsList; }

 private:
  using TWordRun = std::vector<const TExprWord*>;
  enum TTokenKind : std::uint8_t { tkName, tkNumber, tkHex, tkString, tkSymbol };

  TWordRun ParseString(std::string_view text);
  // Moves i from the start of a token (not a blank) to behind its end.
  TTokenKind ScanToken(std::string_view text, std::size_t& i) const;
  // The constant a number or string token is, or the word a name or symbol names.
  const TExprWord* WordOfToken(std::string_view token, TTokenKind kind);
  const TExprWord* WordFor(const std::string& word);
  void Check(const TWordRun& words) const;
  std::unique_ptr<TExpressionRec> MakeTree(const TWordRun& words, std::size_t first,
                                           std::size_t last) const;
  // Where the operator at the root of [first, last) stands; last when none.
  std::size_t RootOperator(const TWordRun& words, std::size_t first, std::size_t last) const;
  // The arguments of a function call, from behind its opening bracket.
  void AddFunctionArguments(TExpressionRec& rec, const TWordRun& words, std::size_t first,
                            std::size_t last) const;
  // The one-argument form of an operator (NOT, a sign); nullptr when it has none.
  const TFunction* PrefixForm(const TExprWord* word) const;
  void CheckArguments(TExpressionRec& rec);
  void RemoveConstants(std::unique_ptr<TExpressionRec>& rec);
  void MakeLinkedList(TExpressionRec& rec, TDynamicType* dest, std::vector<TDynamicType*>& filled,
                      TExpressionRec*& first, TExpressionRec*& last) const;

  TExpressList FWordsList;
  std::vector<std::unique_ptr<TExprWord>> FConstantsList;
  std::unique_ptr<TExpressionRec> FTree;
  TExpressionRec* FCurrentRec = nullptr;
  TExpressionRec* FLastRec = nullptr;
  TDynamicType FExpResult{32};
  // Constant sub-expressions are folded at compile time.
  const bool FOptimize = true;
  char FHexChar = '$';
  char FArgSeparator = ',';
  char FDecimalSeparator = '.';
};

template <typename T>
void TDynamicType::Put(const T& value) {
  AssureSpace(sizeof(T));
  std::memcpy(FData.data() + FPos, &value, sizeof(T));
  FPos += sizeof(T);
}

}  // namespace varkelo
