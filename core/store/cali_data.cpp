/*
 * Converts typed values to and from little-endian bytes in one shared array, so a value written by
 * a setter is what the matching getter next reads. The temperature and coefficient methods use
 * fixed offsets in row 3, while the others add the caller's byte offset to the start of a row.
 */
#include "core/store/cali_data.h"

#include "platform/le_bytes.h"

float CaliData::CalTemperature() const
{
    return LoadLe<float>(bytes_, kCaliTemperatureOffset);
}

void CaliData::SetCalTemperature(float celsius)
{
    StoreLe(std::span<uint8_t>(bytes_), kCaliTemperatureOffset, celsius);
}

float CaliData::CoefficientA(size_t channel) const
{
    return LoadLe<float>(bytes_, CaliCoefficientAOffset(channel));
}

float CaliData::CoefficientB(size_t channel) const
{
    return LoadLe<float>(bytes_, CaliCoefficientBOffset(channel));
}

void CaliData::SetCoefficients(size_t channel, float a, float b)
{
    StoreLe(std::span<uint8_t>(bytes_), CaliCoefficientAOffset(channel), a);
    StoreLe(std::span<uint8_t>(bytes_), CaliCoefficientBOffset(channel), b);
}

int16_t CaliData::I16(size_t channel, size_t row, size_t offset) const
{
    // The offset counts bytes from the start of the row. With rows of 532 bytes, channel 0, row 8,
    // offset 184 reads bytes 4440 and 4441.
    return LoadLe<int16_t>(bytes_, CaliRowOffset(channel, row) + offset);
}

uint16_t CaliData::U16(size_t channel, size_t row, size_t offset) const
{
    return LoadLe<uint16_t>(bytes_, CaliRowOffset(channel, row) + offset);
}

void CaliData::SetU16(size_t channel, size_t row, size_t offset, uint16_t value)
{
    StoreLe(std::span<uint8_t>(bytes_), CaliRowOffset(channel, row) + offset, value);
}

void CaliData::SetF32(size_t channel, size_t row, size_t offset, float value)
{
    StoreLe(std::span<uint8_t>(bytes_), CaliRowOffset(channel, row) + offset, value);
}
