#pragma once
// The web remote control's factory-default login. The password is derived from the serial
// number at run time and never stored: password.json keeps only its Argon2id hash.

#include <filesystem>
#include <string>
#include <string_view>

// The first 6 characters of the Base64 text of the serial, or of the installation's fallback
// digits when the serial has fewer than 6 characters.
std::string MakeDefaultWebPassword(std::string_view serial);

// Rewrites <workDir>/WebServer/static/password.json as {"default": true, "password_hash": <hash of
// the default password>, "user_name": "admin"}, 2-space indented, keys sorted, no final line
// break, mode 0600. False when the folder is missing or the hash or the write fails; the old
// file then stays.
bool WriteDefaultWebPassword(const std::filesystem::path& workDir, std::string_view serial);
