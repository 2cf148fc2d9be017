#pragma once
// The one record that carries key and framework messages to a page, and events between pages.

#include <cstdint>
#include <span>

#include "framework/tasks/key_arg.h"

// Framework message codes.
namespace task_code {
inline constexpr uint16_t kMenuKey = 32;
inline constexpr uint16_t kWriteDefaults = 161;
inline constexpr uint16_t kInitialise = 162;
inline constexpr uint16_t kSaveLoadSetup = 163;
inline constexpr uint16_t kReloadTexts = 164;
inline constexpr uint16_t kNoKey = 255;  // the page has just been shown
}  // namespace task_code

inline constexpr uint32_t kSetupSave = 0;
inline constexpr uint32_t kSetupLoad = 1;

// The settings-block transfer of message 163.
struct SetupTransfer {
    int32_t status = 0;  // -1 once a page failed
    uint32_t mode = kSetupSave;
    uint32_t size = 0;    // load: bytes valid in the buffer
    uint32_t offset = 0;  // save: running write position
    std::span<uint8_t> buffer;
};

// What a page answers to a measurement request.
struct EventReply {
    uint32_t channel = 0;
    float high = 0;
    float low = 0;
    float ampl = 0;
};

// Senders value-initialise it and set only the fields their receiver reads.
struct TaskMessage {
    // Event fields: what the receiving page is asked to do.
    int32_t kind = 0;
    uint32_t arg = 0;
    uint16_t eventCode = 0;  // item index; channel for kind 5
    uint64_t eventValue = 0;
    uint32_t values[4] = {};

    // The key record, or a framework code in `code`.
    uint16_t code = 0;
    uint16_t count = 0;
    uint32_t keyFlags = 0;

    const char* folder = nullptr;
    const char* name = nullptr;
    void* data = nullptr;

    EventReply reply;

    uint32_t transferIndex = 0;
    SetupTransfer transfer;

    KeyArg Key() const { return {code, count, keyFlags}; }
};

using TaskEvent = TaskMessage;
