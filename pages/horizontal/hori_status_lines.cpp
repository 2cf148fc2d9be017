/*
 * Turns the run information and a few hardware read-backs into positioned, coloured text lines.
 * The work is split in two: ReadStatusInputs touches the FPGA bus and the capture core, while
 * FormatStatusLines computes its result from its arguments alone. Small helpers load a field from
 * horizontal record 0 or from a channel's vertical record, and Line formats it into a bounded
 * buffer. No state is kept between calls, so a fresh overlay needs both steps again.
 */
#include "pages/horizontal/hori_status_lines.h"

#include <cstdarg>
#include <cstdio>

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/horizontal_record.h"
#include "acquisition/vertical/vertical_record.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_info_layout.h"
#include "platform/fpga_registers.h"

namespace {

namespace hf = horizontal_field;
namespace vf = vertical_record;

// Includes the terminator, so a line shows at most 127 characters.
constexpr size_t kLineBytes = 128;
constexpr uint32_t kGrey = 0x828282;
constexpr uint32_t kGreen = 0x01F801;
constexpr int kLeft = 50;
constexpr int kRight = 315;
// Splits a dot count into its upper part and its low four bits: 0x25 shows as 2 and 5.
constexpr unsigned kSubDotBits = 4;
constexpr uint32_t kSubDotMask = 0xF;

constexpr const char* kDepthNames[] = {"Auto", "7k", "70k", "700k", "7M", "28M", "56M"};
constexpr const char* kPointPrefixes[] = {"", "k", "M", "G", "T"};

std::string Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Longer text is cut by vsnprintf, not written past the buffer. The format attribute on the
// declaration lets the compiler check the arguments against the format, so a field whose type
// changes needs its conversion changed too.
std::string Line(const char* format, ...)
{
    char text[kLineBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

template <LeScalar T>
T Horizontal(std::span<const uint8_t> info, LeField<T> field)
{
    return Load(info, InHorizontalRecord(kRecord0, field));
}

template <LeScalar T>
T Vertical(std::span<const uint8_t> info, int source, LeField<T> field)
{
    // The source is used as the record index, so it must not be negative: the cast would make it a
    // huge offset.
    return Load(info, InVerticalRecord(static_cast<size_t>(source), field));
}

// Codes 1 to 6 print their fixed name, so code 2 gives "70k". Code 0, negative codes and codes
// past the table print the computed point count instead.
std::string DepthLine(std::span<const uint8_t> info)
{
    const int16_t code = Load(info, state_field::kMemDepthCode);
    const uint32_t kilo = Horizontal(info, hf::kDepthKilo);
    constexpr auto kNamed = static_cast<int16_t>(std::size(kDepthNames));
    if (code > 0 && code < kNamed)
        return Line("MemDepth = %s   [0x7c]= %u ", kDepthNames[code], kilo);
    double points = Horizontal(info, hf::kAutoDepthPoints);
    size_t prefix = 0;
    // Scales by thousands: 2,500,000 points become 2.5 after two rounds and print as "2.5 Mpts".
    // The prefix bound stops at T, so still larger counts stay in T with a number of 1000 or more.
    while (points >= 1000.0 && prefix + 1 < std::size(kPointPrefixes)) {
        points /= 1000.0;
        ++prefix;
    }
    return Line("MemDepth = %.1lf %spts   [0x7c]= %uK", points, kPointPrefixes[prefix], kilo);
}

}  // namespace

StatusInputs ReadStatusInputs(FpgaBus& bus, const DsoCore& core)
{
    // A failed read (-1) shows as all ones, which no status word holds.
    const auto read = [&bus](uint16_t reg) { return static_cast<uint16_t>(bus.ReadReg(reg)); };
    StatusInputs in;
    in.drawStatus = read(fpga_reg::kSystemState);
    in.frameStatus = read(fpga_reg::kFrameDone);
    // The high half is widened before the shift, so its top bit does not land in the sign bit of
    // an int. Reads of 0x0012 and 0x0034 give 0x00120034.
    in.statusPair = static_cast<uint32_t>(read(fpga_reg::kRollHandedCh2)) << 16 | read(fpga_reg::kRollHandedCh1);
    in.startPxRead = read(fpga_reg::kEchoBack);
    // The roll values are fetched after the registers and one by one, so the inputs are not a
    // single snapshot.
    in.rollIndex = core.GetRollIndex();
    in.rollWrapped = core.GetRollWrapped();
    return in;
}

// The initialiser fills a fixed-size array: one entry too many does not compile, while a missing
// one leaves an empty line at row 0. Change kStatusLineCount together with the entries.
StatusLines FormatStatusLines(const StatusInputs& in, std::span<const uint8_t> info)
{
    // Each of these two is loaded once because its line prints it in two parts, the upper bits and
    // the low four.
    const uint32_t gap = Horizontal(info, hf::kExportGap);
    const uint32_t dots = Horizontal(info, hf::kPixelDots);
    // Signed in the record but printed in hex, so it goes through uint16_t below: -1 shows as
    // 0xffff and not as 0xffffffff.
    const int16_t order = Load(info, state_field::kChannelOrder);
    const int16_t adc1 = Load(info, state_field::kAdcPhase.At(0));
    const int16_t adc2 = Load(info, state_field::kAdcPhase.At(1));
    const auto ch1 = source_id::kCh1;
    const auto ch2 = source_id::kCh2;
    return {{
        {30, kLeft, kGrey,
         Line("DrawStatus [0x%x] =  0x%x  0x%x", fpga_reg::kSystemState, in.drawStatus >> 8, in.drawStatus & 0xFFu)},
        {45, kLeft, kGrey, Line("DrawStatus [0x324] =  0x%x  0x%x", in.frameStatus >> 8, in.frameStatus & 0xFFu)},
        {60, kLeft, kGrey, Line("[0x33a / 0x33c]  =  0x%x  ", in.statusPair)},
        {75, kLeft, kGrey, Line("AdcSample = %.1lf kHz", Horizontal(info, hf::kAdcRate) / 1000.0)},
        {90, kLeft, kGrey, Line("Sample = %.1lf kHz", Horizontal(info, hf::kPixelRate) / 1000.0)},
        {120, kLeft, kGrey, DepthLine(info)},
        {150, kLeft, kGrey, Line("SoftGap = %.3lf", Horizontal(info, hf::kSamplesPerPixel))},
        {180, kLeft, kGrey, Line("H5_4_2_1 [0x2a]= %.3lf", Horizontal(info, hf::kPrescaler))},
        {210, kLeft, kGrey, Line("HardGap [0x2c]= %.3lf", Horizontal(info, hf::kDecimation))},
        {240, kLeft, kGrey, Line("Insert = %.3lf", Horizontal(info, hf::kInterpFactor))},
        {270, kLeft, kGrey,
         Line("PreTrig [0x32] = %u  Send = %d", Horizontal(info, hf::kPreTrigValue),
              Horizontal(info, hf::kPreTrigCount))},
        {300, kLeft, kGrey,
         Line("Delay Trig [0x36] = %u  Send = %d ", Horizontal(info, hf::kDelayValue),
              Horizontal(info, hf::kDelayCount))},
        {330, kLeft, kGrey, Line("FIFO Status = 0x%x ", Horizontal(info, hf::kFifoStatus))},
        {360, kLeft, kGrey, Line("Adc1  = %d  Adc2 = %d  ", adc1, adc2)},
        {390, kLeft, kGrey, Line("ChOrder[0x74] = 0x%x  ", static_cast<unsigned>(static_cast<uint16_t>(order)))},
        {80, kRight, kGrey,
         Line("PreTrigOffset [0x8c] = %u      InsertAdjnum [0xf4] = %u ", Horizontal(info, hf::kExportStart),
              Horizontal(info, hf::kFineExportOffset))},
        {110, kRight, kGrey,
         Line("DdrExportDataGap  [0x98] ==>  Bit[29:4]= %u    Bit[3:0]= %u ", gap >> kSubDotBits,
              gap & kSubDotMask)},
        {140, kRight, kGrey,
         Line("PixelDots [0x84]  ==>  Bit[29:4]= %u    Bit[3:0]= %u ", dots >> kSubDotBits, dots & kSubDotMask)},
        {170, kRight, kGreen,
         Line("Insert PerpixelDots [0xf0] = %u   StaticAdjum = %u", Horizontal(info, hf::kInterpValue),
              Horizontal(info, hf::kFineExportOffset))},
        {200, kRight, kGrey,
         Line("Zoom PixelDots [0x90]  ==>  Bit[29:4]= %u ", Horizontal(info, hf::kZoomPixelDots) >> kSubDotBits)},
        {230, kRight, kGrey,
         Line("StartPos [0xA4] = %u   Read[0x30c] = %u ", Horizontal(info, hf::kStartPx), in.startPxRead)},
        {260, kRight, kGrey, Line("EndPos [0xA6] = %u ", Horizontal(info, hf::kEndPx))},
        {290, kRight, kGrey, Line("RollIndex = %u ", in.rollIndex)},
        {320, kRight, kGrey, Line("RollLoop = %d ", in.rollWrapped)},
        {350, kRight, kGrey,
         Line("CH1_CH2 Offset[0xd4] = 0x%x   0x%x ", Vertical(info, ch1, vf::kPosCodeSent),
              Vertical(info, ch2, vf::kPosCodeSent))},
        {380, kRight, kGrey,
         Line("Ch1Delta[0xda] = %d  Ch2Delta[0xdc] = %d", Vertical(info, ch1, vf::kShiftSent),
              Vertical(info, ch2, vf::kShiftSent))},
        {410, kRight, kGrey,
         Line("Ch1Fine[0xd6] = 0x%x  Ch1Fine[0xd8] = 0x%x ", Vertical(info, ch1, vf::kFineGainSent),
              Vertical(info, ch2, vf::kFineGainSent))},
    }};
}
