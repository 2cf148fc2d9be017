/*
 * Declares the functions that answer the measurement and DVM commands. The On... functions share
 * one signature, two 16-bit numbers and the parameter text, so one table can hold them all; the
 * templates fix item ids at compile time and forward the text to ItemQuery, RangeQuery or
 * PairQuery. No page is passed in: the handlers find it through the binding, and do nothing when
 * none is bound.
 */
#pragma once
// The handlers of the MEASure and DVM command table, grouped by the file that holds them.
// Each refuses by returning without a reply.

#include <cstdint>

#include "measure/engine/measure_vocabulary.h"

class TaskForMeasure;

namespace measure_scpi {

// Measurement queries.
void ItemQuery(const char* parameter, int itemId);
// ItemQuery for the peak-to-peak item, with console lines added.
void VppQuery(const char* parameter);
// Stays on the timed path even when stopped or scanning, unless the source is math.
void AmplitudeQuery(const char* parameter);
// The parameter's range keyword picks one of the two ids; without it displayItem is used.
void RangeQuery(const char* parameter, int displayItem, int cycleItem);
// A parameter must name both sources, split by a comma. Their order matters, as the result is read
// from the first.
void PairQuery(const char* parameter, int itemId);
// Ignores its parameter and answers 36 fields, each followed by a comma.
void DataQuery(const char* parameter);

// Each id yields a separate function with the table's signature: OnItemQuery<5> calls
// ItemQuery(parameter, 5).
template <int Item>
void OnItemQuery(const uint16_t[2], const char* parameter)
{
    ItemQuery(parameter, Item);
}
// Both arguments are plain ints, so swapping them still compiles but exchanges the two ranges.
template <int DisplayItem, int CycleItem>
void OnRangeQuery(const uint16_t[2], const char* parameter)
{
    RangeQuery(parameter, DisplayItem, CycleItem);
}
template <int Item>
void OnPairQuery(const uint16_t[2], const char* parameter)
{
    PairQuery(parameter, Item);
}

// Keys, page settings, statistics and thresholds.
void OnKey(const uint16_t[2], const char* parameter);
void OnKeyLock(const uint16_t[2], const char* parameter);
void OnKeyLockQuery(const uint16_t[2], const char* parameter);
void OnAll(const uint16_t[2], const char* parameter);
void OnAllQuery(const uint16_t[2], const char* parameter);
void OnClear(const uint16_t[2], const char* parameter);
void OnSource(const uint16_t[2], const char* parameter);
void OnSourceQuery(const uint16_t[2], const char* parameter);
void OnSlaveSource(const uint16_t[2], const char* parameter);
void OnSlaveSourceQuery(const uint16_t[2], const char* parameter);
void OnStatisticDisplay(const uint16_t[2], const char* parameter);
void OnStatisticDisplayQuery(const uint16_t[2], const char* parameter);
void OnStatisticReset(const uint16_t[2], const char* parameter);
void OnStatisticItem(const uint16_t[2], const char* parameter);
void OnStatisticItemQuery(const uint16_t[2], const char* parameter);
void OnWindow(const uint16_t[2], const char* parameter);
void OnWindowQuery(const uint16_t[2], const char* parameter);
void OnThreshold(const uint16_t[2], const char* parameter);
void OnThresholdQuery(const uint16_t[2], const char* parameter);
void OnThresholdDefault(const uint16_t[2], const char* parameter);

// The DVM.
void OnDvmEnable(const uint16_t[2], const char* parameter);
void OnDvmEnableQuery(const uint16_t[2], const char* parameter);
void OnDvmSource(const uint16_t[2], const char* parameter);
void OnDvmSourceQuery(const uint16_t[2], const char* parameter);
void OnDvmMode(const uint16_t[2], const char* parameter);
void OnDvmModeQuery(const uint16_t[2], const char* parameter);
void OnDvmCurrentQuery(const uint16_t[2], const char* parameter);
void OnLimitEnable(const uint16_t[2], const char* parameter);
void OnLimitEnableQuery(const uint16_t[2], const char* parameter);
void OnLimitQualifier(const uint16_t[2], const char* parameter);
void OnLimitQualifierQuery(const uint16_t[2], const char* parameter);
// Setting one limit may move the other, so that lower never exceeds upper.
void OnLimitUpper(const uint16_t[2], const char* parameter);
void OnLimitUpperQuery(const uint16_t[2], const char* parameter);
void OnLimitLower(const uint16_t[2], const char* parameter);
void OnLimitLowerQuery(const uint16_t[2], const char* parameter);

// Shared by the handler files: the channel a source item ("MasterSrc", "SlaveSrc") names.
ChannelIndex ChannelOfItem(const TaskForMeasure& page, int32_t sourceItem);
void ReplyNumber(double value);
// Answers "*", for a well-formed query whose value can't be given; a malformed one gets no reply.
void ReplyInvalid();

}  // namespace measure_scpi
