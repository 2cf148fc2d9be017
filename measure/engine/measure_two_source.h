#pragma once
// The items that compare a master with a slave channel: the rise and fall delays, the eight
// first/last-edge delays and the phase, written into the master's slots. Both channels must
// have been run first.

#include "measure/engine/measure_engine.h"

// One id of the two-source list; other ids do nothing. 0, or -1 after invalidating the item.
int MeasureTwoSourceItem(MeasureEngine& engine, ChannelIndex master, ChannelIndex slave, int id);
// All eleven, when both channels' Max and Min are valid; else the eleven are invalidated.
int MeasureTwoSource(MeasureEngine& engine, ChannelIndex master, ChannelIndex slave);
