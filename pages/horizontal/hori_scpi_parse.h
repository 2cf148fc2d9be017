#pragma once
// Readers of the horizontal commands' parameters.

#include <optional>
#include <string_view>

// A finite number of seconds, optionally followed by a unit whose first letter is "m", "u" or
// "n" ("ms", "us", "ns" alike); any other text after the number leaves it in seconds. The
// number is divided by the unit's factor, so "20u" is exactly the step 2e-5. Nothing for a
// text without a number, one longer than 64 characters or a value that is not finite.
std::optional<double> ParseSeconds(std::string_view text);

// The time/div step i of the first 40 with table[i] <= seconds < table[i + 1]; nothing when
// none holds it.
std::optional<int> TimebaseStepOf(double seconds);

// A position in steps of time/div / 50 kept to a signed 16-bit count.
int ClampedWindowSteps(double steps);
