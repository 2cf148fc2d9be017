#pragma once
// A screen drawer on a semaphore of its own, so tests never touch the shared one.

#include <memory>

#include "framework/draw/keo_draw.h"
#include "support/private_sem_key.h"

struct KeoDrawRig {
    PrivateSemKey semKey;
    std::unique_ptr<keo_draw> drawer = std::make_unique<keo_draw>(semKey.Key());

    uint32_t At(int layer, int row, int col)
    {
        return drawer->GetBuffer(static_cast<int16_t>(layer))[row * keo_draw::kColumns + col];
    }
};
