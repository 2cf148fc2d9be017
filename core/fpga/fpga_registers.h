/*
 * Gives names to the FPGA's register addresses, status masks and state values as inline constants,
 * so that many source files can include them without duplicate definitions. Every register address
 * here is even, so direct neighbours lie two apart, and a value wider than 16 bits is split over a
 * LO register and the HI register two above it.
 */
#pragma once
// The FPGA's register numbers: 16-bit write registers below 0x300, computed status registers
// from 0x300 up.

#include <cstdint>

// Write registers of the bus.
inline constexpr uint16_t FPGA_REG_CTRL = 0;
inline constexpr uint16_t FPGA_REG_ECHO = 8;
inline constexpr uint16_t FPGA_REG_AUX_OUT = 66;
inline constexpr uint16_t FPGA_REG_CHFIELD_STROBE = 106;
inline constexpr uint16_t FPGA_REG_READ_LATCH = 122;
inline constexpr uint16_t FPGA_REG_ACQ_ENABLE = 128;  // a hold bit: 1 freezes, 0 acquires
inline constexpr uint16_t FPGA_REG_FRAME_DUMP = 170;
// Read registers.
inline constexpr uint16_t FPGA_REG_STATUS = 0x300;
inline constexpr uint16_t FPGA_REG_RUN_STATUS = 0x302;
inline constexpr uint16_t FPGA_REG_ADJ_RESULT = 0x304;
inline constexpr uint16_t FPGA_REG_ECHO_BACK = 0x30C;
inline constexpr uint16_t FPGA_REG_SYS_STATE = 0x334;

// Status bits of FPGA_REG_STATUS and the state nibble of FPGA_REG_SYS_STATE.
inline constexpr uint16_t kFpgaStatusPllLocked = 1u << 2;
// A single-bit mask, to be tested with &; together with the PLL bit it makes 4 | 8 = 12.
inline constexpr uint16_t kFpgaStatusDdrReady = 1u << 3;
// A whole nibble value, to be compared with == after the nibble is isolated. Used as a mask, 5
// would also match other states, such as 1 or 4.
inline constexpr int kFpgaStateReady = 5;
inline constexpr int kFpgaStateIdle = 2;
inline constexpr uint16_t kFpgaSelfResetState = 0x101;

// Write registers of the sequences.
inline constexpr uint16_t FPGA_REG_SER_SELECT = 10;
inline constexpr uint16_t FPGA_REG_SER1_STROBE = 12;
inline constexpr uint16_t FPGA_REG_SER1_LO = 14;
inline constexpr uint16_t FPGA_REG_SER1_HI = 16;
inline constexpr uint16_t FPGA_REG_ADC_STROBE = 18;
inline constexpr uint16_t FPGA_REG_ADC_DATA = 20;
inline constexpr uint16_t FPGA_REG_ADC_ADDR = 22;
inline constexpr uint16_t FPGA_REG_FE_STROBE = 24;
inline constexpr uint16_t FPGA_REG_FE_LO = 26;
inline constexpr uint16_t FPGA_REG_FE_HI = 28;
inline constexpr uint16_t FPGA_REG_ADC_RESET = 30;
inline constexpr uint16_t FPGA_REG_DAC_STROBE = 32;
inline constexpr uint16_t FPGA_REG_DAC_DATA = 34;
inline constexpr uint16_t FPGA_REG_CH_ENABLE = 38;
inline constexpr uint16_t FPGA_REG_CNT_LATCH = 58;
inline constexpr uint16_t FPGA_REG_ADC_SYNC = 100;
inline constexpr uint16_t FPGA_REG_CHFIELD_A = 108;
inline constexpr uint16_t FPGA_REG_CHFIELD_B = 110;
// The second pair's strobe lies apart from its data registers at 286 and 288, while the first pair
// has 106, 108 and 110 in a row.
inline constexpr uint16_t FPGA_REG_PAIR1_STROBE = 114;
inline constexpr uint16_t FPGA_REG_CH_ORDER = 116;
inline constexpr uint16_t FPGA_REG_GND_MASK = 206;
inline constexpr uint16_t FPGA_REG_GND_LEVELS = 208;
inline constexpr uint16_t FPGA_REG_PAIR1_A = 286;
inline constexpr uint16_t FPGA_REG_PAIR1_B = 288;
inline constexpr uint16_t FPGA_REG_CNT_STATUS = 0x312;

