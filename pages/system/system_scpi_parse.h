#pragma once
// Readers of the parameter texts that only the SYSTEM commands take; the shared readers are in
// framework/scpi/scpi_parameters.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Every consumer of a count of codes limits it far inside this.
inline constexpr double kCodeLimit = 32767.0;

// A count of codes from a finite value, limited to +-kCodeLimit before the conversion.
int32_t ClampedCode(double value);

inline constexpr size_t kSerialParameterLimit = 49;
inline constexpr size_t kSerialNumberChars = 29;

// The serial number between the first two double quotes, blanks removed. Nothing for a text
// longer than 49 characters, without a quote pair, with a non-printable character in the
// serial or with more than 29 characters left.
std::optional<std::string> ParseSerialNumberText(std::string_view text);
