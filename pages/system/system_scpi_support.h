#pragma once
// What the SYSTEM command handlers share: the bound page, the suffix-to-source maps, the
// record/replay refusal and the reply forms.

#include <cstdint>
#include <optional>

struct AcquisitionServices;
class TaskForSystem;

// The page the commands act on; null while no page is bound (then every command refuses).
TaskForSystem* BoundSystemPage();

// "CHANnel#:SCALe" and "CHANnel#:OFFSet": 1 CH1, 2 CH2, 5 math, 6 and 7 the references.
std::optional<int> ScaleSuffixSource(uint16_t suffix);
// "CHANnel#:POSition" and "TIMebase#:POSition": 1..4 sources 0..3, 5 math, 6..10 that
// source. 0 and anything above the 11 sources are refused.
std::optional<int> PositionSuffixSource(uint16_t suffix);

// True, with prompt 23, while the record/replay function runs.
bool RefusedWhileRecording(const AcquisitionServices& services);

// "%-13.6e", one trailing blank dropped by the reply.
void ReplyScientific(double value);
void ReplyInteger(int64_t value);
// Little-endian raw replies.
void ReplyRawU16(uint16_t value);
void ReplyRawU32(uint32_t value);
