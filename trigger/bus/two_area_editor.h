#pragma once
// The bus units' digit-and-bit editor: a ring over the hexadecimal digits, the exit position
// and the bits, the knob either moving the cursor or changing what it stands on. Used by the
// SPI pattern and the CAN and LIN identifier and data editors.

#include <algorithm>
#include <cstdint>

struct TwoAreaEditor {
    int16_t open = 0;
    uint8_t area = 0;  // 0 digits, 1 bits
    int16_t digitCursor = 0;  // -1 on the exit position
    uint8_t exitFlag = 0;
    int16_t bitCursor = 0;
    uint8_t editMode = 0;

    void Open()
    {
        *this = TwoAreaEditor{};
        open = 1;
    }
    void Close() { *this = TwoAreaEditor{}; }

    // Keeps both cursors on the pattern after its geometry shrank; the exit position stays.
    void Fit(int digits, int bits)
    {
        if (exitFlag == 0)
            digitCursor = static_cast<int16_t>(std::clamp(static_cast<int>(digitCursor), 0, std::max(digits - 1, 0)));
        bitCursor = static_cast<int16_t>(std::clamp(static_cast<int>(bitCursor), 0, std::max(bits - 1, 0)));
    }

    // Right: digit k to k + 1, the last digit to the exit, the exit to bit 0, bit k to k + 1,
    // the last bit back to digit 0; left the other way round.
    void MoveCursor(bool right, int digits, int bits)
    {
        if (exitFlag != 0) {
            exitFlag = 0;
            area = right ? 1 : 0;
            if (right)
                bitCursor = 0;
            else
                digitCursor = static_cast<int16_t>(digits - 1);
            return;
        }
        if (area == 0) {
            if (right && digitCursor >= digits - 1)
                ToExit();
            else if (!right && digitCursor <= 0)
                ToBit(bits - 1);
            else
                digitCursor = static_cast<int16_t>(digitCursor + (right ? 1 : -1));
            return;
        }
        if (right && bitCursor >= bits - 1)
            ToDigit(0);
        else if (!right && bitCursor <= 0)
            ToExit();
        else
            bitCursor = static_cast<int16_t>(bitCursor + (right ? 1 : -1));
    }

private:
    void ToExit()
    {
        exitFlag = 1;
        digitCursor = -1;
    }
    void ToBit(int bit)
    {
        area = 1;
        bitCursor = static_cast<int16_t>(bit);
    }
    void ToDigit(int digit)
    {
        area = 0;
        digitCursor = static_cast<int16_t>(digit);
    }
};
