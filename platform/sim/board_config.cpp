/*
 * Loads the simulated board's settings from a JSON file and writes them back as JSON.
 * LoadBoardConfig starts from the defaults, parses the text and passes top-level values to the
 * reader found in kKeyReaders. A reader stores a good value or returns a reason, which the loader
 * completes with the file and key.
 */
#include "platform/sim/board_config.h"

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
    // inet_pton returns 1 only for four decimal parts, so "10.1" and an empty string are refused.
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

// Each key of board.json: how it is read into the settings. Reasons are empty on success.
struct KeyReader {
    std::string_view key;
    std::string (*read)(const json& value, BoardConfig& config);
};

std::string ReadGateway(const json& value, BoardConfig& config)
{
    if (!value.is_string() || !IsDottedIpv4(value.get<std::string>()))
        return "must be a dotted IPv4 address";
    config.gateway = value.get<std::string>();
    return {};
}

constexpr KeyReader kKeyReaders[] = {
    {"gateway", ReadGateway},
};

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
    // Resetting first means a key absent from the file has its default, whatever the caller's
    // object held before.
    config = BoardConfig{};
    std::ifstream in(file, std::ios::binary);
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
    }
    // Valid JSON such as [] or 5 parses without an exception but has no keys to look up.
    if (!document.is_object()) {
        error = file.string() + ": at byte 1: the top level must be an object";
        return false;
    }
    for (const auto& [key, value] : document.items()) {
        const KeyReader* reader = FindReader(key);
        if (!reader) {
            error = file.string() + ": at /" + key + ": unknown key";
            return false;
        }
        if (std::string reason = reader->read(value, config); !reason.empty()) {
            error = file.string() + ": at /" + key + ": " + reason;
            return false;
        }
    }
    return true;
}

nlohmann::json BoardConfigJson(const BoardConfig& config)
{
    return json{{"gateway", config.gateway}};
}
