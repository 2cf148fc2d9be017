#pragma once
// The state word of the USB device transport: 0 until the transport writes it, 1 once it has
// (re)opened its device, 2 when the open failed. The 3 s periodic job reads it.

#include <atomic>
#include <cstdint>

namespace usb_device_state {
inline constexpr uint32_t kNotStarted = 0;
inline constexpr uint32_t kOpened = 1;
inline constexpr uint32_t kOpenFailed = 2;
}  // namespace usb_device_state

inline std::atomic<uint32_t> UsbDeviceState{usb_device_state::kNotStarted};
