#pragma once
// The decoder's record stream into the event table and, by bus type, the frame lists.

#include <span>

#include "trigger/decode/decode_tables.h"

// Rebuilds the tables from the whole stream. Only valid, whole records become rows. A sample
// rate that is not a positive number leaves the tables as they were: no time can be made.
void ParseDecodeRecords(std::span<const uint8_t> stream, int busType, double sampleRate, DecodeTables& tables);

// The frame lists from the event table; each holds at most kFrameListRows frames of at most
// kFrameDataBytes data bytes, and a frame left open is closed when the next one starts.
void BuildLinFrames(DecodeTables& tables);
void BuildCanFrames(DecodeTables& tables);
// Every row that is not an acknowledge becomes an entry, with the acknowledge following it.
void PairI2cAcknowledges(DecodeTables& tables);
