/*
 * Turns an edited token stream into a waveform in steps: ValidateFormula checks which token may
 * follow which, ExpandFormulaSigns rewrites signs as operations on zero, ParseFormula reorders the
 * result into postfix, and EvalFormula runs the postfix items over whole buffers with a stack. The
 * order matters, since the parser has no handling for sign tokens and leaves most syntax checks to
 * the validation. Flags and the converted stream live in the caller's record, and MarkLogicResult
 * has to follow ValidateFormula, which clears the flag it sets.
 */
#include "math/formula/formula_engine.h"

#include <cmath>
#include <cstdio>
#include <deque>

#include "math/formula/formula_tokens.h"

namespace {

namespace tk = formula_token;

bool IsOperator(FormulaClass c) { return c == FormulaClass::kArithmetic || c == FormulaClass::kComparison; }

// Whether `next` (a token or the end mark) may follow `token`.
bool MayFollow(uint8_t token, uint8_t next)
{
    const FormulaClass n = next == tk::kEnd ? FormulaClass::kNone : ClassifyToken(next);
    const bool end = next == tk::kEnd;
    // An operand can't begin with a point or a sign, so "CH1*-2" is refused and has to be written
    // "CH1*(-2)".
    const bool operand = n == FormulaClass::kSource || n == FormulaClass::kFunction || next == tk::kOpen ||
                         n == FormulaClass::kDigit;
    // Nothing that starts another value may follow a finished one, so there is no implied
    // multiplication: "2CH1" and "(CH1)(CH2)" are both refused.
    const bool afterValue = IsOperator(n) || next == tk::kClose || end;
    switch (ClassifyToken(token)) {
    case FormulaClass::kSource:
        return afterValue;
    case FormulaClass::kFunction:
        return next == tk::kOpen;
    case FormulaClass::kParenthesis:
        return token == tk::kOpen || afterValue;
    case FormulaClass::kArithmetic:
    case FormulaClass::kComparison:
        return operand;
    case FormulaClass::kDigit:
        return afterValue || n == FormulaClass::kDigit || next == tk::kPoint;
    case FormulaClass::kPoint:
        // A number may end in a point only at the end of the stream: "5." passes but "5.+1" does
        // not.
        return n == FormulaClass::kDigit || end;
    case FormulaClass::kSign:
        return true;
    default:
        return false;
    }
}

// Higher binds tighter. The 0 for a function or "(" stops the pop loop in ParseFormula there,
// because each operator ranks at least 1.
int Precedence(uint8_t token)
{
    switch (ClassifyToken(token)) {
    case FormulaClass::kComparison:
        return 1;
    case FormulaClass::kArithmetic:
        // Splits the operators by the order of their codes, so renumbering the arithmetic tokens
        // can change which of them bind tighter.
        return token == tk::kPower ? 4 : token >= tk::kTimes ? 3 : 2;
    default:
        return 0;
    }
}

// Whatever is neither a function nor a comparison becomes arithmetic, so callers must keep "("
// out.
FormulaItem OperatorItem(uint8_t token)
{
    const FormulaClass c = ClassifyToken(token);
    const FormulaItemKind kind = c == FormulaClass::kFunction     ? FormulaItemKind::kFunction
                                 : c == FormulaClass::kComparison ? FormulaItemKind::kComparison
                                                                  : FormulaItemKind::kArithmetic;
    return {kind, token, 0.0F};
}

// The default case is the power operator, worked out in double and rounded back to float. Division
// by zero is not caught; it gives an infinity or a NaN at that point.
float PointValue(float left, float right, uint8_t token)
{
    switch (token) {
    case tk::kPlus:
        return left + right;
    case tk::kMinus:
        return left - right;
    case tk::kTimes:
        return left * right;
    case tk::kDivide:
        return left / right;
    default:
        return static_cast<float>(std::pow(static_cast<double>(left), static_cast<double>(right)));
    }
}

double DoubleFunction(double x, uint8_t token)
{
    switch (token) {
    case 2:
        return std::log10(x);
    case 3:
        return std::exp(x);
    case 4:
        return std::sin(x);
    case 5:
        return std::cos(x);
    case 6:
        return std::tan(x);
    case 8:
        // At 0 the quotient would be 0/0, a NaN, so the limit 1 is returned instead.
        return x == 0.0 ? 1.0 : std::sin(x) / x;
    case 9:
        return std::log(x);
    case 12:
        return std::acos(x);
    case 13:
        return std::asin(x);
    case 14:
        return std::atan(x);
    case 15:
        return std::sinh(x);
    case 16:
        return std::tanh(x);
    case 18:
        return std::cosh(x);
    default:
        return std::fabs(x);
    }
}

// Four functions run directly in float; the others go through double and are rounded on return.
// Input outside the domain, such as the square root of -1, gives a NaN at that point and no error.
float UnaryPoint(float x, uint8_t token)
{
    switch (token) {
    case tk::kSqrt:
        return std::sqrt(x);
    case tk::kFloor:
        return std::floor(x);
    case tk::kAbs:
        return std::fabs(x);
    case tk::kCeil:
        return std::ceil(x);
    default:
        return static_cast<float>(DoubleFunction(static_cast<double>(x), token));
    }
}

}  // namespace

// The stored count is used only to find the last token, while the scan runs to the end mark, so
// the two must agree.
int ValidateFormula(FormulaRecordBytes& record, std::span<const uint8_t, kFormulaMaxTokens> tokens)
{
    record[formula_field::kApplied] = 0;
    record[formula_field::kLogicFlag] = 0;
    formula_rec::SetSourceMask(record, 0);
    if (tokens[0] == tk::kEnd) {
        std::puts("Empty expression, exit!");
        return -1;
    }
    const size_t count = std::min<size_t>(record[formula_field::kTokenCount], kFormulaMaxTokens);
    if (count == 0)
        return -1;
    const uint8_t last = tokens[count - 1];
    const FormulaClass lastClass = ClassifyToken(last);
    if (IsOperator(lastClass) || last == tk::kOpen || lastClass == FormulaClass::kSign)
        return -1;
    const FormulaClass first = ClassifyToken(tokens[0]);
    if (!(first == FormulaClass::kSource || first == FormulaClass::kFunction || tokens[0] == tk::kOpen ||
          first == FormulaClass::kDigit || first == FormulaClass::kSign || tokens[0] == tk::kMinus))
        return -1;
    uint16_t sources = 0;
    int depth = 0;
    for (size_t i = 0; i < kFormulaMaxTokens && tokens[i] != tk::kEnd; ++i) {
        const uint8_t token = tokens[i];
        if (ClassifyToken(token) == FormulaClass::kNone)
            return -1;
        // The token code is the bit number, so repeated use of one channel still sets a single
        // bit.
        if (ClassifyToken(token) == FormulaClass::kSource)
            sources = static_cast<uint16_t>(sources | (1u << token));
        depth += token == tk::kOpen ? 1 : token == tk::kClose ? -1 : 0;
        // A negative depth means a ")" came before its "(". The final test for zero alone would
        // miss this when a later "(" evens out the sum.
        if (depth < 0)
            return -1;
        const uint8_t next = i + 1 < kFormulaMaxTokens ? tokens[i + 1] : tk::kEnd;
        if (!MayFollow(token, next))
            return -1;
    }
    // Stored before the balance is tested, so a stream with an unclosed "(" returns -1 with its
    // source bits set.
    formula_rec::SetSourceMask(record, sources);
    return depth == 0 ? 0 : -1;
}

// A zero as left operand lets the parser treat a sign as a binary operator: "-2^2" becomes "0-2^2"
// and gives -4, since the power binds first. The output is built in a local array, so a failure
// leaves only end marks in the converted area.
int ExpandFormulaSigns(FormulaRecordBytes& record)
{
    const auto tokens = formula_rec::Tokens(record);
    const auto converted = formula_rec::Converted(record);
    std::fill(converted.begin(), converted.end(), tk::kEnd);
    record[formula_field::kConvertedCount] = 0;
    std::array<uint8_t, kFormulaMaxTokens> out{};
    out.fill(tk::kEnd);
    size_t n = 0;
    size_t replaced = 0;
    for (size_t i = 0; i < kFormulaMaxTokens && tokens[i] != tk::kEnd; ++i) {
        const uint8_t token = tokens[i];
        const bool leading = i == 0 || tokens[i - 1] == tk::kOpen;
        const bool sign = token == tk::kSignPlus || token == tk::kSignMinus || token == tk::kPlus ||
                          token == tk::kMinus;
        // A binary plus or minus in this position has no left operand, so it is handled like a
        // sign token.
        if (leading && sign) {
            if (n + 2 > kFormulaTokenRoom)
                return -1;
            out[n++] = tk::kZero;
            out[n++] = token == tk::kSignPlus || token == tk::kPlus ? tk::kPlus : tk::kMinus;
            ++replaced;
            continue;
        }
        if (n + 1 > kFormulaTokenRoom)
            return -1;
        out[n++] = token;
    }
    std::copy(out.begin(), out.end(), converted.begin());
    // Each replaced sign adds one token, the zero: "-CH1" has 2 tokens and becomes 3.
    record[formula_field::kConvertedCount] = static_cast<uint8_t>(record[formula_field::kTokenCount] + replaced);
    return 0;
}

// This is the shunting-yard method: operands go straight to the output, while operators wait on a
// stack until one that binds no tighter, a ")" or the end arrives. "1+2*3" gives 1 2 3 * +. Sign
// tokens match no branch and drop out, so the input must come from ExpandFormulaSigns.
FormulaItems ParseFormula(std::span<const uint8_t, kFormulaMaxTokens> converted)
{
    FormulaItems output;
    std::deque<uint8_t> stack;
    size_t i = 0;
    while (i < kFormulaMaxTokens && converted[i] != tk::kEnd) {
        const uint8_t token = converted[i];
        const FormulaClass c = ClassifyToken(token);
        if (c == FormulaClass::kDigit || c == FormulaClass::kPoint) {
            float value = 0.0F;
            // Zero means no point yet; afterwards it is the decimal place of the next digit.
            // "2.05" goes from 2 to 2 + 0 * 0.1 and then to 2 + 5 * 0.01.
            int fraction = 0;
            for (; i < kFormulaMaxTokens && converted[i] != tk::kEnd; ++i) {
                const FormulaClass d = ClassifyToken(converted[i]);
                if (d == FormulaClass::kPoint) {
                    // A second point in the same number changes nothing.
                    fraction = fraction == 0 ? 1 : fraction;
                    continue;
                }
                if (d != FormulaClass::kDigit)
                    break;
                const int digit = converted[i] - tk::kZero;
                if (fraction == 0) {
                    value = value * 10.0F + static_cast<float>(digit);
                } else {
                    value = static_cast<float>(static_cast<double>(value) + digit * std::pow(0.1, fraction));
                    ++fraction;
                }
            }
            output.push_back({FormulaItemKind::kConstant, 0, value});
            // The digit loop has already left i on the first token after the number, so the
            // increment below must be skipped.
            continue;
        }
        ++i;
        if (c == FormulaClass::kSource) {
            output.push_back({FormulaItemKind::kSource, token, 0.0F});
        } else if (c == FormulaClass::kFunction || token == tk::kOpen) {
            stack.push_back(token);
        } else if (token == tk::kClose) {
            while (!stack.empty() && stack.back() != tk::kOpen) {
                output.push_back(OperatorItem(stack.back()));
                stack.pop_back();
            }
            if (stack.empty())
                return {};
            // Drops the "(" and, when a function stands before it, outputs that function now that
            // its argument is complete: "log(CH1)" gives CH1 log.
            stack.pop_back();
            if (!stack.empty() && ClassifyToken(stack.back()) == FormulaClass::kFunction) {
                output.push_back(OperatorItem(stack.back()));
                stack.pop_back();
            }
        } else if (IsOperator(c)) {
            // Equal rank pops too, so operators group from the left: "5-3-1" is (5-3)-1 = 1 and
            // "2^3^2" is (2^3)^2 = 64.
            while (!stack.empty() && stack.back() != tk::kOpen &&
                   (stack.back() == tk::kPower || Precedence(token) <= Precedence(stack.back()))) {
                output.push_back(OperatorItem(stack.back()));
                stack.pop_back();
            }
            stack.push_back(token);
        }
    }
    // Waiting operators come out last in, first out. A "(" still here was never closed and is
    // dropped without a failure.
    for (; !stack.empty(); stack.pop_back())
        if (stack.back() != tk::kOpen)
            output.push_back(OperatorItem(stack.back()));
    return output;
}

// Replays only the stack height: an operand adds one, a function swaps one for one, and a binary
// operator takes two and returns one. CH1 CH2 + goes 1, 2, 1 and passes; an empty list ends at 0
// and fails.
bool FormulaStackIsSound(const FormulaItems& items)
{
    size_t depth = 0;
    for (const FormulaItem& item : items) {
        switch (item.kind) {
        case FormulaItemKind::kSource:
        case FormulaItemKind::kConstant:
            ++depth;
            break;
        case FormulaItemKind::kFunction:
            if (depth < 1)
                return false;
            break;
        default:
            if (depth < 2)
                return false;
            --depth;
            break;
        }
    }
    return depth == 1;
}

// The last postfix item is the outermost operation, so "CH1>CH2" counts as a logic result while
// "(CH1>CH2)+1" does not. An empty list leaves the flag as it was.
void MarkLogicResult(FormulaRecordBytes& record, const FormulaItems& items)
{
    if (!items.empty())
        record[formula_field::kLogicFlag] = items.back().kind == FormulaItemKind::kComparison ? 1 : 0;
}

// For the and and or tokens only a value above zero is true, so negative values count as false.
// With a NaN on either side not-equal gives 1 and the other comparisons give 0.
void FormulaCompare(FormulaBuffer out, ConstFormulaBuffer left, ConstFormulaBuffer right, uint8_t token)
{
    for (size_t i = 1; i < kFormulaBufferFloats; ++i) {
        const float l = left[i];
        const float r = right[i];
        bool holds = false;
        switch (token) {
        case tk::kGreater:
            holds = l > r;
            break;
        case tk::kLess:
            holds = l < r;
            break;
        case tk::kGreaterEqual:
            holds = l >= r;
            break;
        case tk::kLessEqual:
            holds = l <= r;
            break;
        case tk::kEqual:
            holds = l == r;
            break;
        case tk::kNotEqual:
            holds = l != r;
            break;
        case tk::kAnd:
            holds = l > 0.0F && r > 0.0F;
            break;
        default:
            holds = l > 0.0F || r > 0.0F;
            break;
        }
        out[i] = holds ? 1.0F : 0.0F;
    }
}

void FormulaUnary(FormulaBuffer out, ConstFormulaBuffer operand, uint8_t token)
{
    for (size_t i = 1; i < kFormulaBufferFloats; ++i)
        out[i] = UnaryPoint(operand[i], token);
}

void EvalFormula(FormulaBuffer out, ConstFormulaBuffer ch1, ConstFormulaBuffer ch2, const FormulaItems& items)
{
    // The pops below don't check for an empty stack; this test is what rules that case out.
    if (items.empty() || !FormulaStackIsSound(items))
        return;
    // Each item makes at most one buffer, so the pointers into `made` stay valid.
    std::vector<std::array<float, kFormulaBufferFloats>> made;
    made.reserve(items.size());
    std::vector<const float*> stack;
    const auto fresh = [&made]() -> FormulaBuffer { return FormulaBuffer(made.emplace_back()); };
    const auto pop = [&stack]() {
        const float* top = stack.back();
        stack.pop_back();
        return ConstFormulaBuffer(top, kFormulaBufferFloats);
    };
    for (const FormulaItem& item : items) {
        switch (item.kind) {
        case FormulaItemKind::kSource:
            // Channels are pushed as pointers to the caller's buffers, without a copy, so stack
            // entries may only be read.
            stack.push_back(item.token == tk::kCh1 ? ch1.data() : ch2.data());
            break;
        case FormulaItemKind::kConstant: {
            const FormulaBuffer b = fresh();
            std::fill(b.begin() + 1, b.end(), item.value);
            stack.push_back(b.data());
            break;
        }
        case FormulaItemKind::kFunction: {
            const ConstFormulaBuffer operand = pop();
            const FormulaBuffer b = fresh();
            FormulaUnary(b, operand, item.token);
            stack.push_back(b.data());
            break;
        }
        default: {
            // The right operand was pushed last and comes off first; swapping these two lines
            // would turn "CH1-CH2" into CH2-CH1.
            const ConstFormulaBuffer right = pop();
            const ConstFormulaBuffer left = pop();
            const FormulaBuffer b = fresh();
            if (item.kind == FormulaItemKind::kComparison)
                FormulaCompare(b, left, right, item.token);
            else
                for (size_t i = 1; i < kFormulaBufferFloats; ++i)
                    b[i] = PointValue(left[i], right[i], item.token);
            stack.push_back(b.data());
            break;
        }
        }
    }
    const ConstFormulaBuffer result = pop();
    // The output is written only after the last item is evaluated, and from element 1 on, so
    // out[0] keeps the caller's value.
    std::copy(result.begin() + 1, result.end(), out.begin() + 1);
}
