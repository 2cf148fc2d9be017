/*
 * Translates between the text form of a bus stream and a BusStream. ParseBusStream is the way in:
 * it fills a local stream with the kind, inputs, rate, payload text and options, then parses the
 * payload and checks the settings against one another. ReadBusStream turns JSON into the same
 * words and hands them on, so both sources obey the same rules. Errors travel as strings, empty
 * meaning success, and the caller's stream is assigned only on success. BusStreamLine and
 * BusStreamJson go the other way, with Options writing the settings in the words that SetKey and
 * SetFlag read.
 */
#include "platform/sim/fpga/bus_stream.h"

#include <array>
#include <cmath>
#include <optional>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/sim/fpga/bus_stream_text.h"
#include "platform/sim/fpga/can_lin_frames.h"
#include "platform/sim/fpga/sim_signals.h"

namespace {

using Words = std::span<const std::string>;

constexpr const char* kUsage =
    "usage: bus off | uart <in> <baud> \"<hex bytes>\" | i2c <scl-in> <sda-in> <Hz> \"<transfers>\" | "
    "spi <clk-in> <mosi-in> <Hz> \"<hex words>\" | can <in> <bit/s> \"<frames>\" | lin <in> <bit/s> \"<frames>\" "
    "[key=value...]";
constexpr double kLeastRateHz = 1;
constexpr double kMostRateHz = 50e6;
// The CAN lines' levels: recessive both at 2.5 V, dominant CAN_H at 3.5 V and CAN_L at 1.5 V.
constexpr double kCanRecessiveVolts = 2.5;
constexpr double kCanHighDominantVolts = 3.5;
constexpr double kCanLowDominantVolts = 1.5;

// The limit is inclusive and the first bad part ends the parse. Whether a value fits the chosen
// character or word width is left to CheckStream, which runs once the options are known.
std::string ParseWords(std::string_view text, uint32_t most, std::vector<uint32_t>& words)
{
    words.clear();
    for (const std::string_view part : SplitBusText(text, ' ')) {
        const std::optional<uint32_t> word = BusHex(part);
        if (!word || *word > most)
            return "'" + std::string(part) + "' is not a hex value up to " + std::to_string(most);
        words.push_back(*word);
    }
    return words.empty() ? "no values to send" : "";
}

// "W50 10 AB; R50 5A!": direction, 2-digit 7-bit or 3-digit 10-bit address, bytes; '!' marks
// what the receiver does not acknowledge.
std::string ParseTransfers(std::string_view text, std::vector<I2cTransfer>& transfers)
{
    transfers.clear();
    for (const std::string_view transferText : SplitBusText(text, ';')) {
        I2cTransfer transfer;
        const std::vector<std::string_view> parts = SplitBusText(transferText, ' ');
        for (size_t index = 0; index < parts.size(); ++index) {
            std::string_view part = parts[index];
            // SplitBusText drops empty parts, so back() has a character to read. A lone "!"
            // becomes empty here and is refused below.
            const bool nack = part.back() == '!';
            if (nack)
                part.remove_suffix(1);
            if (index == 0) {
                if (part.empty() || (part.front() != 'W' && part.front() != 'R'))
                    return "a transfer starts with W or R: '" + std::string(transferText) + "'";
                transfer.read = part.front() == 'R';
                part.remove_prefix(1);
                // The number of digits picks the address size, not the value: "W50" is the 7-bit
                // address 0x50, "W050" the 10-bit address 0x050. Other lengths are refused two
                // lines on.
                transfer.tenBit = part.size() == 3;
                const std::optional<uint32_t> address = BusHex(part);
                if ((part.size() != 2 && part.size() != 3) || !address || *address > (transfer.tenBit ? 0x3FFu : 0x7Fu))
                    return "'" + std::string(parts[0]) + "' needs a 2-digit 7-bit or 3-digit 10-bit address";
                transfer.address = static_cast<uint16_t>(*address);
            } else {
                const std::optional<uint32_t> byte = BusHex(part);
                if (!byte || *byte > 0xFF)
                    return "'" + std::string(parts[index]) + "' is not a hex byte";
                transfer.bytes.push_back(static_cast<uint8_t>(*byte));
            }
            // Runs for the address word too, so acknowledged is one longer than bytes. "W50 10!
            // AB" gives bytes {0x10, 0xAB} and acknowledged {true, false, true}.
            transfer.acknowledged.push_back(!nack);
        }
        transfers.push_back(std::move(transfer));
    }
    return transfers.empty() ? "no transfers to send" : "";
}

template <typename T>
struct Choice {
    std::string_view name;
    T value;
};

// Looks for an exact match and leaves out untouched when there is none. The names passed on the
// way are joined for the message, as in "parity must be none|odd|even".
template <typename T, size_t N>
std::string Choose(std::string_view key, std::string_view value, const Choice<T> (&choices)[N], T& out)
{
    std::string names;
    for (const Choice<T>& choice : choices) {
        if (choice.name == value) {
            out = choice.value;
            return {};
        }
        names += (names.empty() ? "" : "|") + std::string(choice.name);
    }
    return std::string(key) + " must be " + names;
}

std::string Whole(std::string_view key, std::string_view value, int low, int high, int& out)
{
    // The text is read as a floating-point number, so "8.0" counts as 8, while "7.5" fails the
    // comparison with its floor.
    const std::optional<double> number = BusNumber(value);
    // The range first: converting a number beyond int is undefined.
    if (!number || *number < low || *number > high || *number != std::floor(*number))
        return std::string(key) + " must be a whole number " + std::to_string(low) + ".." + std::to_string(high);
    out = static_cast<int>(*number);
    return {};
}

// Matches the key together with the bus kind, so s.kind must be set before the first call. The
// same key can reach different fields: "idle" sets idleHigh for a UART and clockIdleHigh for SPI.
// A key that does not belong to the bus falls through to the unknown-key message, and when a key
// is repeated the last value stands.
std::string SetKey(BusStream& s, std::string_view key, std::string_view value)
{
    constexpr Choice<UartParity> kParity[] = {{"none", UartParity::None}, {"odd", UartParity::Odd}, {"even", UartParity::Even}};
    constexpr Choice<bool> kIdle[] = {{"low", false}, {"high", true}};
    constexpr Choice<bool> kOrder[] = {{"lsb", false}, {"msb", true}};
    constexpr Choice<bool> kSample[] = {{"falling", false}, {"rising", true}};
    constexpr Choice<bool> kCanLine[] = {{"h", true}, {"l", false}};
    constexpr Choice<bool> kPolarity[] = {{"normal", false}, {"inverted", true}};
    const bool uart = s.kind == BusStreamKind::Uart;
    const bool spi = s.kind == BusStreamKind::Spi;
    const bool can = s.kind == BusStreamKind::Can;
    const bool lin = s.kind == BusStreamKind::Lin;
    constexpr int kMostFrameNumber = 1 << 20;
    if (key == "bits" && uart)
        return Whole(key, value, 5, 8, s.dataBits);
    if (key == "parity" && uart)
        return Choose(key, value, kParity, s.parity);
    if (key == "stop" && uart)
        return Whole(key, value, 1, 2, s.stopBits);
    if (key == "idle" && uart)
        return Choose(key, value, kIdle, s.idleHigh);
    if (key == "idle" && spi)
        return Choose(key, value, kIdle, s.clockIdleHigh);
    if (key == "order" && (uart || spi))
        return Choose(key, value, kOrder, s.msbFirst);
    if (key == "width" && spi)
        return Whole(key, value, 4, 32, s.width);
    if (key == "sample" && spi)
        return Choose(key, value, kSample, s.sampleRising);
    // I2C and SPI pass this test as well. CheckStream later refuses a parity_error above 0 without
    // a UART that has parity; it has to wait because the parity= word may come after this one.
    if (key == "parity_error" && !can && !lin)
        return Whole(key, value, 0, kMostFrameNumber, s.parityErrorAt);
    if (key == "framing_error" && !can && !lin)
        return Whole(key, value, 0, kMostFrameNumber, s.framingErrorAt);
    if (key == "line" && can)
        return Choose(key, value, kCanLine, s.canHigh);
    if (key == "nak" && can)
        return Whole(key, value, 0, kMostFrameNumber, s.nakAt);
    if (key == "error" && can)
        return Whole(key, value, 0, kMostFrameNumber, s.errorAt);
    if (key == "overload" && can)
        return Whole(key, value, 0, kMostFrameNumber, s.overloadAt);
    if (key == "version" && lin)
        return Whole(key, value, 1, 2, s.linVersion);
    if (key == "polarity" && lin)
        return Choose(key, value, kPolarity, s.linInverted);
    if (key == "bad_checksum" && lin)
        return Whole(key, value, 0, kMostFrameNumber, s.badChecksumAt);
    if (key == "bad_parity" && lin)
        return Whole(key, value, 0, kMostFrameNumber, s.badParityAt);
    if (key == "bad_sync" && lin)
        return Whole(key, value, 0, kMostFrameNumber, s.badSyncAt);
    const std::optional<double> number = BusNumber(value);
    // CAN is left out because ParseBusStream sets its volts from the line= choice and would
    // overwrite them. That high is above low is checked in CheckStream, since the two words may
    // come in either order.
    if ((key == "low" || key == "high") && !can) {
        if (!number || *number < -40 || *number > 40)
            return std::string(key) + " must be volts within ±40";
        (key == "low" ? s.lowVolts : s.highVolts) = *number;
        return {};
    }
    if (key == "period") {
        if (!number || *number <= 0 || *number > 10)
            return "period must be seconds above 0, at most 10";
        // Seconds become nanoseconds: 0.01 is stored as 1e7. The comparison with the burst length
        // has to wait until the payload is parsed.
        s.periodNs = *number * 1e9;
        return {};
    }
    return "unknown key '" + std::string(key) + "' for this bus";
}

// A word without '=': LIN's wake-up pulse before each burst.
bool IsFlagWord(std::string_view word) { return word == "wakeup"; }

std::string SetFlag(BusStream& s, std::string_view word)
{
    if (word == "wakeup" && s.kind == BusStreamKind::Lin) {
        s.wakeup = true;
        return {};
    }
    return "unknown word '" + std::string(word) + "' for this bus";
}

struct FrameFault {
    const char* key;
    int number;  // from 1; 0 none
};

// Both CheckFrameNumbers and Options walk this table, so a fault added here is checked and printed
// alike. The names must match the keys in SetKey, or the printed options could not be read back.
// The parity and framing errors stay out because they count bytes, not frames.
std::array<FrameFault, 6> FrameFaults(const BusStream& s)
{
    return {{{"nak", s.nakAt}, {"error", s.errorAt}, {"overload", s.overloadAt}, {"bad_checksum", s.badChecksumAt},
             {"bad_parity", s.badParityAt}, {"bad_sync", s.badSyncAt}}};
}

// The frame a fault names must be one the burst sends.
std::string CheckFrameNumbers(const BusStream& s)
{
    // CheckStream calls this for CAN and LIN alone. Faults count from 1, so with two frames nak=2
    // names the last one and nak=3 is refused. Faults of the other bus are still 0, as SetKey does
    // not accept them.
    const size_t frames = s.kind == BusStreamKind::Can ? s.canFrames.size() : s.linFrames.size();
    for (const FrameFault& fault : FrameFaults(s))
        if (fault.number > 0 && static_cast<size_t>(fault.number) > frames)
            return std::string(fault.key) + "=" + std::to_string(fault.number) + " names a frame past the " +
                   std::to_string(frames) + " sent";
    return {};
}

std::string ParsePayload(BusStream& s)
{
    switch (s.kind) {
    case BusStreamKind::I2c:
        return ParseTransfers(s.payload, s.transfers);
    case BusStreamKind::Can:
        return ParseCanFrames(s.payload, s.canFrames);
    case BusStreamKind::Lin:
        return ParseLinFrames(s.payload, s.linFrames);
    default:
        // UART and SPI share this case. The full 32-bit range is allowed here, and CheckStream
        // narrows it to bits= or width=.
        return ParseWords(s.payload, 0xFFFFFFFFu, s.words);
    }
}

// Holds the rules that join several settings or the payload, so it must run after both the options
// and ParsePayload. That is what lets the options come in any order.
std::string CheckStream(const BusStream& s)
{
    if (s.kind == BusStreamKind::Off)
        return {};
    if (s.highVolts <= s.lowVolts)
        return "high must be above low";
    if (s.LineCount() == 2 && s.inputs[0] == s.inputs[1])
        return "the two lines need two inputs";
    if (s.parityErrorAt > 0 && (s.kind != BusStreamKind::Uart || s.parity == UartParity::None))
        return "parity_error needs a UART with parity";
    // Shifting a 32-bit value by 32 is undefined, so width 32 is excluded before the shift. With
    // width=4 the word F passes, while 1F leaves 1 after the shift and is refused.
    if (s.kind == BusStreamKind::Spi)
        for (const uint32_t word : s.words)
            if (s.width < 32 && word >> s.width != 0)
                return "a word is wider than width=" + std::to_string(s.width);
    // SetKey keeps dataBits within 5..8, so this shift is defined without a further test. With
    // bits=7 the byte 7F passes and 80 is refused.
    if (s.kind == BusStreamKind::Uart)
        for (const uint32_t word : s.words)
            if (word >> s.dataBits != 0)
                return "a byte is wider than bits=" + std::to_string(s.dataBits);
    if (s.kind == BusStreamKind::Can || s.kind == BusStreamKind::Lin)
        return CheckFrameNumbers(s);
    return {};
}

// SimInput::Line is refused even when ParseSimInput recognises the word; a bus line cannot be put
// on it. The input is written only on success.
std::string ParseInput(const std::string& word, SimInput& input)
{
    const std::optional<SimInput> parsed = ParseSimInput(word);
    if (!parsed || *parsed == SimInput::Line)
        return "'" + word + "' is not an input (ch1, ch2, ext)";
    input = *parsed;
    return {};
}

// Indexed by the value of BusStreamKind, so the order must follow the enum. The names must also
// stay equal to the words ParseBusStream accepts, or printed streams would not read back.
constexpr const char* kKindNames[] = {"off", "uart", "i2c", "spi", "can", "lin"};

// Default stream formatting gives up to six significant digits and no trailing zeros: 3.3 stays
// "3.3" and 1000000 becomes "1e+06", a form BusNumber reads.
std::string Text(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

// The key=value words that give the stream's settings.
std::vector<std::string> Options(const BusStream& s)
{
    // Indexed by the value of UartParity, so the order must follow that enum.
    constexpr const char* kParities[] = {"none", "odd", "even"};
    std::vector<std::string> options;
    if (s.kind == BusStreamKind::Uart) {
        options.push_back("bits=" + std::to_string(s.dataBits));
        options.push_back(std::string("parity=") + kParities[static_cast<int>(s.parity)]);
        options.push_back("stop=" + std::to_string(s.stopBits));
        options.push_back(std::string("idle=") + (s.idleHigh ? "high" : "low"));
    }
    if (s.kind == BusStreamKind::Spi) {
        options.push_back("width=" + std::to_string(s.width));
        options.push_back(std::string("idle=") + (s.clockIdleHigh ? "high" : "low"));
        options.push_back(std::string("sample=") + (s.sampleRising ? "rising" : "falling"));
    }
    if (s.kind == BusStreamKind::Uart || s.kind == BusStreamKind::Spi)
        options.push_back(std::string("order=") + (s.msbFirst ? "msb" : "lsb"));
    // CAN prints its line in place of the volts, because SetKey refuses low= and high= for CAN and
    // the volts follow from the line.
    if (s.kind == BusStreamKind::Can) {
        options.push_back(std::string("line=") + (s.canHigh ? "h" : "l"));
    } else {
        options.push_back("low=" + Text(s.lowVolts));
        options.push_back("high=" + Text(s.highVolts));
    }
    if (s.kind == BusStreamKind::Lin) {
        options.push_back("version=" + std::to_string(s.linVersion));
        options.push_back(std::string("polarity=") + (s.linInverted ? "inverted" : "normal"));
        if (s.wakeup)
            options.push_back("wakeup");
    }
    // A period of 0 stands for the default spacing and is left out; SetKey would refuse
    // "period=0".
    if (s.periodNs > 0)
        options.push_back("period=" + Text(s.periodNs / 1e9));
    if (s.parityErrorAt > 0)
        options.push_back("parity_error=" + std::to_string(s.parityErrorAt));
    if (s.framingErrorAt > 0)
        options.push_back("framing_error=" + std::to_string(s.framingErrorAt));
    for (const FrameFault& fault : FrameFaults(s))
        if (fault.number > 0)
            options.push_back(std::string(fault.key) + "=" + std::to_string(fault.number));
    return options;
}

}  // namespace

std::string ParseBusStream(Words words, BusStream& stream)
{
    if (words.empty())
        return kUsage;
    // Starts from the defaults, not from the caller's stream, so a new command replaces the old
    // settings instead of adding to them.
    BusStream s;
    if (words[0] == "off") {
        if (words.size() != 1)
            return kUsage;
        stream = s;
        return {};
    }
    constexpr Choice<BusStreamKind> kKinds[] = {{"uart", BusStreamKind::Uart}, {"i2c", BusStreamKind::I2c},
                                                {"spi", BusStreamKind::Spi},   {"can", BusStreamKind::Can},
                                                {"lin", BusStreamKind::Lin}};
    if (std::string error = Choose("the bus", words[0], kKinds, s.kind); !error.empty())
        return error + "|off; " + kUsage;
    // The default bit order depends on the bus, so it is set before the options are read and
    // order= can still override it.
    s.msbFirst = s.kind == BusStreamKind::Spi;
    const size_t lines = static_cast<size_t>(s.LineCount());
    // The least is the kind, the inputs, the rate and one word more: four words for a UART, five
    // for I2C.
    if (words.size() < 3 + lines)
        return kUsage;
    for (size_t line = 0; line < lines; ++line)
        if (std::string error = ParseInput(words[1 + line], s.inputs[line]); !error.empty())
            return error;
    const std::optional<double> rate = BusNumber(words[1 + lines]);
    if (!rate || *rate < kLeastRateHz || *rate > kMostRateHz)
        return "the rate must be a number of Hz from 1 to 50000000";
    s.rateHz = *rate;
    // The payload may come as one word or, split at its spaces, as several.
    size_t next = 2 + lines;
    // Joins words with single spaces up to the first option or flag. In "uart ch1 9600 48 65
    // bits=8" the payload becomes "48 65" and next stops at 5. From there on the words are taken
    // as options, so a payload byte after an option is refused as unknown.
    for (; next < words.size() && words[next].find('=') == std::string::npos && !IsFlagWord(words[next]); ++next)
        s.payload += (s.payload.empty() ? "" : " ") + words[next];
    for (const std::string& word : words.subspan(next)) {
        const size_t equals = word.find('=');
        std::string error = equals == std::string::npos
                                ? SetFlag(s, word)
                                : SetKey(s, std::string_view(word).substr(0, equals), std::string_view(word).substr(equals + 1));
        if (!error.empty())
            return error;
    }
    // Must follow the options, since line= decides canHigh. CAN_H runs from 2.5 V up to 3.5 V and
    // CAN_L from 1.5 V up to 2.5 V, so high stays above low for either line.
    if (s.kind == BusStreamKind::Can) {
        s.lowVolts = s.canHigh ? kCanRecessiveVolts : kCanLowDominantVolts;
        s.highVolts = s.canHigh ? kCanHighDominantVolts : kCanRecessiveVolts;
    }
    std::string error = ParsePayload(s);
    if (error.empty())
        error = CheckStream(s);
    // Comes last because the burst is measured from the parsed and checked contents. A period of 0
    // skips the test.
    if (error.empty() && s.periodNs > 0 && s.periodNs < BusBurstNs(s))
        error = "period is shorter than one burst";
    if (error.empty())
        stream = std::move(s);
    return error;
}

// The payload stays one word even with spaces in it, which ParseBusStream accepts. A missing key
// or a wrong type throws inside the try and becomes the single message below, while errors in the
// values themselves come from ParseBusStream.
std::string ReadBusStream(const nlohmann::json& section, BusStream& stream)
{
    // "kind" is tested with contains first, because operator[] on a const object must not be given
    // a missing key.
    if (!section.is_object() || !section.contains("kind") || !section["kind"].is_string())
        return "must be an object with a \"kind\"";
    std::vector<std::string> words{section["kind"].get<std::string>()};
    try {
        // "off" takes no further words, so other keys beside it are ignored instead of making the
        // parse fail.
        if (words[0] != "off") {
            for (const auto& input : section.at("inputs"))
                words.push_back(input.get<std::string>());
            words.push_back(Text(section.at("rate").get<double>()));
            words.push_back(section.at("payload").get<std::string>());
            if (section.contains("options"))
                for (const auto& option : section["options"])
                    words.push_back(option.get<std::string>());
        }
    } catch (const nlohmann::json::exception&) {
        return "needs \"inputs\" (names), \"rate\" (Hz), \"payload\" (text) and optional \"options\" (key=value texts)";
    }
    return ParseBusStream(words, stream);
}

// The payload is printed as it was given, not rebuilt from the parsed values, while settings left
// at their defaults are spelled out. A default UART ends in "bits=8 parity=none stop=1 idle=high
// order=lsb low=0 high=3.3".
std::string BusStreamLine(const BusStream& s)
{
    std::string line = kKindNames[static_cast<int>(s.kind)];
    if (s.kind == BusStreamKind::Off)
        return line;
    for (int input = 0; input < s.LineCount(); ++input)
        line += " " + std::string(SimInputName(s.inputs[static_cast<size_t>(input)]));
    line += " " + Text(s.rateHz) + " \"" + s.payload + "\"";
    for (const std::string& option : Options(s))
        line += " " + option;
    return line;
}

// The keys and types must stay those ReadBusStream expects: the rate is a number, the options an
// array of texts. A stream that is off has its kind alone.
nlohmann::json BusStreamJson(const BusStream& s)
{
    nlohmann::json json{{"kind", kKindNames[static_cast<int>(s.kind)]}};
    if (s.kind == BusStreamKind::Off)
        return json;
    nlohmann::json inputs = nlohmann::json::array();
    for (int input = 0; input < s.LineCount(); ++input)
        inputs.push_back(std::string(SimInputName(s.inputs[static_cast<size_t>(input)])));
    json["inputs"] = inputs;
    json["rate"] = s.rateHz;
    json["payload"] = s.payload;
    json["options"] = Options(s);
    return json;
}
