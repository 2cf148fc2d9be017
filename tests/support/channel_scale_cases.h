#pragma once
// "CHANnel#:SCALe" commands in the order a test sends them from 1 V/div on CH1, each with the
// CH1 scale it leaves: volts with a unit and a prefix, the UP and DOWN steps, a value between
// two steps, then suffixes and parameters that change nothing, and back to 1 V/div.

struct ChannelScaleCase {
    const char* command;
    const char* scale;  // the reply to "CHANnel1:SCALe?"
};

inline constexpr ChannelScaleCase kChannelScaleCases[] = {
    {"CHANnel1:SCALe 500mV", "5.000000e-01\r\n"},
    {"CHANnel1:SCALe 2", "2.000000e+00\r\n"},
    {"CHANnel1:SCALe UP", "5.000000e+00\r\n"},
    {"CHANnel1:SCALe DOWN", "2.000000e+00\r\n"},
    {"CHANnel1:SCALe 200m", "2.000000e-01\r\n"},
    {"CHANnel1:SCALe 0.0003", "1.000000e-03\r\n"},
    {"CHANnel1:SCALe 10V", "1.000000e+01\r\n"},
    {"CHANnel3:SCALe 1", "1.000000e+01\r\n"},
    {"CHANnel0:SCALe 1", "1.000000e+01\r\n"},
    {"CHANnel1:SCALe abc", "1.000000e+01\r\n"},
    {"CHANnel1:SCALe nan", "1.000000e+01\r\n"},
    {"CHANnel1:SCALe", "1.000000e+01\r\n"},
    {"CHANnel1:SCALe 1", "1.000000e+00\r\n"},
};
