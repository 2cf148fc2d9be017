/*
 * Turns the text of board.json into a BoardConfig and back. LoadBoardConfig resets the settings,
 * parses the file and hands top-level values to the readers that kKeyReaders lists for their keys.
 * A reader stores an accepted value and returns an empty string, or returns a reason that the
 * loader prefixes with the file and key; nested sections follow the same convention one level
 * down. BoardConfigJson goes the other way, so its keys have to match those the readers accept.
 */
#include "platform/sim/control/board_config.h"

#include <arpa/inet.h>

#include <fstream>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

bool IsDottedIpv4(const std::string& text)
{
    in_addr address{};
    // Only the full four-part decimal form gives 1; "10.1" and host names give 0.
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

// Each key of board.json: how it is read into the settings. Reasons are empty on success.
struct KeyReader {
    std::string_view key;
    std::string (*read)(const json& value, BoardConfig& config);
};

std::string ReadGateway(const json& value, BoardConfig& config)
{
    // The type test must come first, because get<std::string> throws on a value that is not a
    // string.
    if (!value.is_string() || !IsDottedIpv4(value.get<std::string>()))
        return "must be a dotted IPv4 address";
    config.gateway = value.get<std::string>();
    return {};
}

// A device section {"fault": "<name>"}; unknown keys inside it are refused too.
template <typename Fault>
std::string ReadFaultSection(const json& value, std::optional<Fault> (*parse)(std::string_view),
                             std::string_view names, Fault& fault)
{
    if (!value.is_object())
        return "must be an object {\"fault\": \"" + std::string(names) + "\"}";
    // An empty object never enters the loop, so the fault keeps its default.
    for (const auto& [key, setting] : value.items()) {
        if (key != "fault")
            return "unknown key \"" + key + "\"";
        // A setting that is not a string becomes nullopt, so a number and an unknown name share
        // one message.
        const std::optional<Fault> parsed = setting.is_string() ? parse(setting.template get<std::string>()) : std::nullopt;
        if (!parsed)
            return "fault must be one of " + std::string(names);
        fault = *parsed;
    }
    return {};
}

std::string ReadRtc(const json& value, BoardConfig& config)
{
    // The list of names only feeds the messages; ParseSimRtcFault decides what is accepted, so the
    // two must be changed together.
    return ReadFaultSection(value, ParseSimRtcFault, "none|missing|unreadable", config.rtcFault);
}

std::string ReadEeprom(const json& value, BoardConfig& config)
{
    return ReadFaultSection(value, ParseSimEepromFault, "none|missing|nak", config.eepromFault);
}

std::string ReadFpgaFaults(const json& value, FpgaFaultSet& faults)
{
    if (!value.is_array())
        return "faults must be a list of " + FpgaFaultNames();
    for (const json& name : value) {
        const std::optional<FpgaFault> fault = name.is_string() ? ParseFpgaFault(name.get<std::string>()) : std::nullopt;
        // dump prints the offending element as JSON, which also works when it is a number or an
        // object. Faults listed before it have already been added to the set.
        if (!fault)
            return "faults: " + name.dump() + " is not one of " + FpgaFaultNames();
        AddFault(faults, *fault);
    }
    return {};
}

// [version, build]: what registers 832 and 830 read.
std::string ReadFpgaVersion(const json& value, SimFpgaVersion& version)
{
    // The range is tested at 64 bits because a direct read as uint16_t would wrap: 70000 would
    // become 4464 and pass. An unsigned value beyond the int64_t range turns negative here and is
    // refused too.
    const auto isWord = [](const json& word) {
        return word.is_number_integer() && word.get<int64_t>() >= 0 && word.get<int64_t>() <= 0xFFFF;
    };
    // The array and size tests guard the indexing after them, since a const json array must not be
    // indexed past its end.
    if (!value.is_array() || value.size() != 2 || !isWord(value[0]) || !isWord(value[1]))
        return "version must be [version, build], two whole numbers 0..65535";
    version.version = value[0].get<uint16_t>();
    version.build = value[1].get<uint16_t>();
    return {};
}

std::string ReadFpga(const json& value, BoardConfig& config)
{
    if (!value.is_object())
        return "must be an object {\"log_writes\": true|false, \"faults\": [...], \"acquisition\": {...}, "
               "\"cal_truth\": {...}, \"adc\": {...}, \"version\": [version, build]}";
    // Keys that are absent keep their defaults, so {"version": [3, 7]} changes nothing but the
    // version pair. The first bad key ends the loop.
    for (const auto& [key, setting] : value.items()) {
        if (key == "log_writes") {
            if (!setting.is_boolean())
                return "log_writes must be true or false";
            config.fpga.logWrites = setting.get<bool>();
        } else if (key == "faults") {
            if (std::string reason = ReadFpgaFaults(setting, config.fpga.faults); !reason.empty())
                return reason;
        } else if (key == "acquisition") {
            // The section's name is put in front of the reason here, so the final message reads
            // "at /fpga: acquisition: ...". The faults and version readers already name themselves
            // in their reasons.
            if (std::string reason = ReadSimAcquisitionConfig(setting, config.fpga.acquisition); !reason.empty())
                return "acquisition: " + reason;
        } else if (key == "cal_truth") {
            if (std::string reason = ReadCalTruthConfig(setting, config.fpga.calTruth); !reason.empty())
                return "cal_truth: " + reason;
        } else if (key == "version") {
            if (std::string reason = ReadFpgaVersion(setting, config.fpga.version); !reason.empty())
                return reason;
        } else if (key == "adc") {
            if (std::string reason = ReadAdcEffectsConfig(setting, config.fpga.adc); !reason.empty())
                return "adc: " + reason;
        } else {
            return "unknown key \"" + key + "\"";
        }
    }
    return {};
}

std::string ReadBoardId(const json& value, BoardConfig& config)
{
    // The parser treats 2.0 as a floating-point number, so it is refused although its value is
    // whole.
    if (!value.is_number_integer() || value.get<int64_t>() < 0 || value.get<int64_t>() > 7)
        return "must be a whole number 0..7";
    config.boardId = value.get<int>();
    return {};
}

std::string ReadScpiStartDelay(const json& value, BoardConfig& config)
{
    // There is no upper bound in the test, but an unsigned number too large for int64_t converts
    // to a negative one and is refused.
    if (!value.is_number_integer() || value.get<int64_t>() < 0)
        return "must be a whole number of milliseconds, 0 or more";
    config.scpiStartDelayMs = value.get<int64_t>();
    return {};
}

std::string ReadScpiTcpPort(const json& value, BoardConfig& config)
{
    // The check comes before the narrowing to uint16_t, so 65537 is refused instead of turning
    // into port 1.
    if (!value.is_number_integer() || value.get<int64_t>() < 1 || value.get<int64_t>() > 65535)
        return "must be a TCP port 1..65535";
    config.scpiTcpPort = value.get<uint16_t>();
    return {};
}

// The reason passes through unchanged because the loader adds the key itself.
std::string ReadSignals(const json& value, BoardConfig& config) { return ReadSimSignals(value, config.signals); }

std::string ReadBus(const json& value, BoardConfig& config) { return ReadBusStream(value, config.bus); }

std::string ReadFramebuffer(const json& value, BoardConfig& config)
{
    return ReadSimFramebufferConfig(value, config.framebuffer);
}

std::string ReadVsyncHz(const json& value, BoardConfig& config)
{
    if (!value.is_number_integer() || value.get<int64_t>() < 0 || value.get<int64_t>() > 1000)
        return "must be a whole number of hertz 0..1000 (0: no wait)";
    config.vsyncHz = value.get<int>();
    return {};
}

std::string ReadTemperature(const json& value, BoardConfig& config) { return ReadSimTempConfig(value, config.temperature); }

std::string ReadLink(const json& value, BoardConfig& config) { return ReadSimLinkConfig(value, config.link); }

std::string ReadLan(const json& value, BoardConfig& config) { return ReadSimLanConfig(value, config.lan); }

std::string ReadLoader(const json& value, BoardConfig& config) { return ReadSimLoaderConfig(value, config.loader); }

std::string ReadUsbtmc(const json& value, BoardConfig& config) { return ReadSimUsbtmcConfig(value, config.usbtmc); }

std::string ReadVxi11(const json& value, BoardConfig& config) { return ReadSimVxi11Config(value, config.vxi11); }

// A new setting needs an entry here, or the loader rejects its key as unknown, and a matching one
// in BoardConfigJson, or the effective settings omit it.
constexpr KeyReader kKeyReaders[] = {
    {"gateway", ReadGateway},
    {"rtc", ReadRtc},
    {"eeprom", ReadEeprom},
    {"fpga", ReadFpga},
    {"board_id", ReadBoardId},
    {"signals", ReadSignals},
    {"bus", ReadBus},
    {"scpi_start_delay_ms", ReadScpiStartDelay},
    {"scpi_tcp_port", ReadScpiTcpPort},
    {"framebuffer", ReadFramebuffer},
    {"vsync_hz", ReadVsyncHz},
    {"temperature", ReadTemperature},
    {"link", ReadLink},
    {"lan", ReadLan},
    {"fpga_loader", ReadLoader},
    {"usbtmc", ReadUsbtmc},
    {"vxi11", ReadVxi11},
};

// Returns a pointer into the constant table, valid for the whole run, or null for an unlisted key.
// The match is exact, including case.
const KeyReader* FindReader(std::string_view key)
{
    for (const auto& reader : kKeyReaders)
        if (reader.key == key)
            return &reader;
    return nullptr;
}

}  // namespace

bool LoadBoardConfig(const std::filesystem::path& file, BoardConfig& config, std::string& error)
{
    config = BoardConfig{};
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened yields the defaults and success. An empty file does open, and
    // its empty text then fails as a parse error.
    if (!in)
        return true;
    std::stringstream text;
    text << in.rdbuf();

    json document;
    try {
        document = json::parse(text.str());
    } catch (const json::parse_error& failure) {
        error = file.string() + ": at byte " + std::to_string(failure.byte) + ": " + failure.what();
        return false;
    } catch (const json::out_of_range& failure) {
        // A number too large for a double ("1e400") is no syntax error to the parser.
        error = file.string() + ": " + failure.what();
        return false;
    }
    if (!document.is_object()) {
        error = file.string() + ": at byte 1: the top level must be an object";
        return false;
    }
    // The json object keeps its keys sorted, so errors surface in that order and not in file
    // order: with "vsync_hz" and "bus" both bad, "bus" is the one reported.
    for (const auto& [key, value] : document.items()) {
        const KeyReader* reader = FindReader(key);
        if (!reader) {
            error = file.string() + ": at /" + key + ": unknown key";
            return false;
        }
        // Settings read before the failure stay in config, so after false it may be a mixture of
        // file values and defaults and should not be used.
        if (std::string reason = reader->read(value, config); !reason.empty()) {
            error = file.string() + ": at /" + key + ": " + reason;
            return false;
        }
    }
    return true;
}

nlohmann::json BoardConfigJson(const BoardConfig& config)
{
    // Braces decide the JSON shape: a list made up of pairs that start with a string becomes an
    // object, as in {{"fault", name}}. The two version numbers form no such pairs, so they stay an
    // array [version, build], the form ReadFpgaVersion expects.
    return json{{"gateway", config.gateway}, {"rtc", {{"fault", SimRtcFaultName(config.rtcFault)}}},
                {"eeprom", {{"fault", SimEepromFaultName(config.eepromFault)}}},
                {"fpga",
                 {{"log_writes", config.fpga.logWrites},
                  {"faults", FpgaFaultNameList(config.fpga.faults)},
                  {"acquisition", SimAcquisitionConfigJson(config.fpga.acquisition)},
                  {"cal_truth", CalTruthConfigJson(config.fpga.calTruth)},
                  {"adc", AdcEffectsConfigJson(config.fpga.adc)},
                  {"version", {config.fpga.version.version, config.fpga.version.build}}}},
                {"board_id", config.boardId}, {"signals", SimSignalsJson(config.signals)},
                {"bus", BusStreamJson(config.bus)},
                {"scpi_start_delay_ms", config.scpiStartDelayMs}, {"scpi_tcp_port", config.scpiTcpPort},
                {"framebuffer", SimFramebufferConfigJson(config.framebuffer)}, {"vsync_hz", config.vsyncHz},
                {"temperature", SimTempConfigJson(config.temperature)}, {"link", SimLinkConfigJson(config.link)},
                {"lan", SimLanConfigJson(config.lan)},
                {"fpga_loader", SimLoaderConfigJson(config.loader)},
                {"usbtmc", SimUsbtmcConfigJson(config.usbtmc)}, {"vxi11", SimVxi11ConfigJson(config.vxi11)}};
}
