/*
 * Derives a short default password from the serial, hashes it with libsodium and stores the hash
 * in a JSON file. WriteDefaultWebPassword runs the whole chain, and an empty hash ends it before
 * the file is touched.
 */
#include "remote/web_files/web_password.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>

#include "core/util/base64.h"
#include "remote/web_files/web_file_paths.h"

#ifndef SCOPE_WEB_PASSWORD_FALLBACK
#error "SCOPE_WEB_PASSWORD_FALLBACK must name the fallback digits"
#endif

namespace {

constexpr size_t kPasswordLength = 6;
// The first 6 Base64 characters depend on the first 5 bytes only.
constexpr size_t kEncodedBytes = 6;

// The Argon2id text of `password`; empty when hashing fails.
std::string HashPassword(const std::string& password)
{
    // A repeated call returns 1, so only a negative value is a failure.
    if (sodium_init() < 0)
        return {};
    std::array<char, crypto_pwhash_STRBYTES> hash{};
    // The text carries its own random salt and cost settings, so hashing the same password twice
    // gives different texts.
    if (crypto_pwhash_str(hash.data(), password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return hash.data();
}

}  // namespace

std::string MakeDefaultWebPassword(std::string_view serial)
{
    // A serial that is too short is replaced as a whole, not padded.
    const std::string_view source = serial.size() < kPasswordLength ? SCOPE_WEB_PASSWORD_FALLBACK : serial;
    const std::string_view head = source.substr(0, kEncodedBytes);
    std::array<char, Base64EncodedSize(kEncodedBytes)> encoded{};
    const auto* bytes = reinterpret_cast<const uint8_t*>(head.data());
    if (!Base64Encode(std::span<const uint8_t>(bytes, head.size()), encoded))
        return {};
    // Six bytes encode to eight characters, of which six are kept: 123456 becomes MTIzNDU2 and
    // then MTIzND.
    return std::string(encoded.data()).substr(0, kPasswordLength);
}

bool WriteDefaultWebPassword(const std::filesystem::path& workDir, std::string_view serial)
{
    const std::string hash = HashPassword(MakeDefaultWebPassword(serial));
    if (hash.empty())
        return false;
    const nlohmann::json file = {{"default", true}, {"password_hash", hash}, {"user_name", "admin"}};
    return WriteWebFile(workDir / kPasswordJsonPath, file.dump(2));
}
