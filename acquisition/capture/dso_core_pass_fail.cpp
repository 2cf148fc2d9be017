// The pass/fail mask core: a tolerance mask built from one channel's trace, and the judgement
// of every new trace of the test channel against it.

#include <algorithm>

#include "acquisition/capture/dso_core.h"
#include "acquisition/capture/dso_settings.h"

namespace {

constexpr int kLastColumn = static_cast<int>(kTraceColumns) - 1;
// Only columns 1..697 are judged.
constexpr size_t kFirstJudgedColumn = 1;
constexpr size_t kLastJudgedColumn = 697;
constexpr uint16_t kMostCount = 30000;
// The bound pairs are widened by this much past their codes.
constexpr int kMaskMargin = 3;

// Codes 0 and 255 are left out of the mask's minimum and maximum.
bool ValidCode(uint8_t code) { return code >= 1 && code <= 254; }

// Counts stop at 30000 instead of wrapping.
uint16_t CountedUp(uint16_t count) { return count >= kMostCount ? kMostCount : static_cast<uint16_t>(count + 1); }

}  // namespace

int DsoCore::SetPassFailSource(int ch)
{
    if (ch < 0 || ch > 1)
        return -1;
    passFailSource_ = static_cast<int16_t>(ch);
    return 0;
}

int DsoCore::GetPassFailSource() const { return passFailSource_; }

// Records a request and blanks both masks; the mask itself is made later by BuildPassFailMask from
// the channel's trace. The pending mask is replaced, not added to, so afterwards the mask's
// channel is the sole one waiting.
int DsoCore::SetPassFailMask(int ch, int hTol, int vTol)
{
    if (ch < 0 || ch > 1)
        return -1;
    maskSource_ = static_cast<int16_t>(ch);
    maskHTol_ = static_cast<int16_t>(hTol);
    maskVTol_ = static_cast<int16_t>(vTol);
    pendingMask_ = static_cast<uint16_t>(1u << ch);
    maskBuildPending_ = 1;
    std::ranges::fill(TraceSlot(kMaskUpperSlot), 0);
    std::ranges::fill(TraceSlot(kMaskLowerSlot), 0);
    return 0;
}

// Works in two passes. The first finds the bounds of each column and pairs them with the previous
// column's; the second orders the pairs and widens them. Widening has to wait, because otherwise a
// column would copy a bound that already includes the margin.
void DsoCore::BuildPassFailMask()
{
    const std::span<const uint8_t, kTraceBytes> trace = TraceSlot(maskSource_);
    const std::span<uint8_t, kTraceBytes> upper = TraceSlot(kMaskUpperSlot);
    const std::span<uint8_t, kTraceBytes> lower = TraceSlot(kMaskLowerSlot);
    for (int i = 0; i <= kLastColumn; ++i) {
        const auto column = static_cast<size_t>(i);
        // The horizontal tolerance is a window around the column, cut at the edges: with a
        // tolerance of 2, column 0 looks at columns 0 to 2.
        const int first = std::max(i - maskHTol_, 0);
        const int last = std::min(i + maskHTol_, kLastColumn);
        // Both starting values lie outside the code range, so they still show after the loop when
        // no valid code was found.
        int largest = -1;
        int smallest = 256;
        for (int j = first; j <= last; ++j) {
            const uint8_t high = trace[static_cast<size_t>(j)];
            const uint8_t low = trace[kTraceColumns + static_cast<size_t>(j)];
            if (ValidCode(high))
                largest = std::max<int>(largest, high);
            if (ValidCode(low))
                smallest = std::min<int>(smallest, low);
        }
        if (largest < 0 && smallest > 255) {
            upper[column] = upper[kTraceColumns + column] = 0;
            lower[column] = lower[kTraceColumns + column] = 0;
            continue;
        }
        // A highest code of 120 and a lowest of 100 with a vertical tolerance of 5 give 125 and
        // 95. If just one side had valid codes, the other starts from 0 or 255. Clamping keeps the
        // result within a byte.
        upper[column] = static_cast<uint8_t>(std::min(std::max(largest, 0) + maskVTol_, 255));
        lower[column] = static_cast<uint8_t>(std::max(std::min(smallest, 255) - maskVTol_, 0));
        // The other value of a pair is the previous column's, so a slope stays covered.
        const size_t previous = column == 0 ? 0 : column - 1;
        upper[kTraceColumns + column] = upper[previous];
        lower[kTraceColumns + column] = lower[previous];
    }
    maskBuildPending_ = 0;
    for (size_t column = 0; column < kTraceColumns; ++column) {
        uint8_t& upperHigh = upper[column];
        uint8_t& upperLow = upper[kTraceColumns + column];
        if (upperHigh < upperLow)
            std::swap(upperHigh, upperLow);
        // The limit prevents wrap-around: 252 becomes 255, while 253 and above stay as they are.
        if (upperHigh < 253)
            upperHigh = static_cast<uint8_t>(upperHigh + kMaskMargin);
        uint8_t& lowerHigh = lower[column];
        uint8_t& lowerLow = lower[kTraceColumns + column];
        if (lowerHigh < lowerLow)
            std::swap(lowerHigh, lowerLow);
        // Likewise at the bottom: 3 becomes 0, and smaller values stay.
        if (lowerLow > 2)
            lowerLow = static_cast<uint8_t>(lowerLow - kMaskMargin);
    }
}

// Judges a trace once. passFailHold_ is set afterwards, and further calls return at once until it
// is cleared.
void DsoCore::EvaluatePassFail()
{
    if (!Bound() || Settings().Stopped() || passFailEnable_ != 1 || passFailHold_ != 0)
        return;
    // While a knob is in use or the scope is merely ready, the trace is used up without counting
    // as pass or fail.
    if (knobBusy_ != 0 || Settings().RunStatus() == run_status::kReady) {
        passFailHold_ = 1;
        return;
    }
    const std::span<const uint8_t, kTraceBytes> trace = TraceSlot(passFailSource_);
    const std::span<const uint8_t, kTraceBytes> upper = TraceSlot(kMaskUpperSlot);
    const std::span<const uint8_t, kTraceBytes> lower = TraceSlot(kMaskLowerSlot);
    bool fails = false;
    // The trace's first half is compared with the upper mask and its second half with the lower
    // one. Touching a bound passes, and the first column outside ends the search.
    for (size_t c = kFirstJudgedColumn; c <= kLastJudgedColumn && !fails; ++c)
        fails = trace[c] > upper[c] || lower[c] > trace[kTraceColumns + c];
    if (fails)
        failCount_ = CountedUp(failCount_);
    else
        passCount_ = CountedUp(passCount_);
    passFailHold_ = 1;
}

// Switching on restarts both counts; switching off leaves them readable. Values other than 0 and 1
// change nothing.
int DsoCore::SetPassFailEnable(int value)
{
    if (value != 0 && value != 1)
        return -1;
    passFailEnable_ = static_cast<int16_t>(value);
    if (value == 1)
        ClearPassFailCounts();
    return 0;
}

int DsoCore::GetPassFailEnable() const { return passFailEnable_; }

void DsoCore::ClearPassFailCounts()
{
    passCount_ = 0;
    failCount_ = 0;
}

// Both pointers are required; if either is null nothing is written.
int DsoCore::GetPassFailCounts(uint16_t* pass, uint16_t* fail) const
{
    if (pass == nullptr || fail == nullptr)
        return -1;
    *pass = passCount_;
    *fail = failCount_;
    return 0;
}
