#pragma once
// The state word of the USB device transport, read by the 3 s periodic job: kOpened from a
// (re)open of the device until the first message has been read, so a lock that a host took
// before the device was reopened is handed back; kReading (0) while a host talks to it;
// kOpenFailed when the device could not be opened.

#include <atomic>
#include <cstdint>

namespace usb_device_state {
inline constexpr uint32_t kNotStarted = 0;
inline constexpr uint32_t kReading = 0;
inline constexpr uint32_t kOpened = 1;
inline constexpr uint32_t kOpenFailed = 2;
}  // namespace usb_device_state

inline std::atomic<uint32_t> UsbDeviceState{usb_device_state::kNotStarted};
