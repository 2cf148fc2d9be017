#pragma once
// The working record of one auto set-up run. The SYSTEM page owns one and re-creates it on
// every Init.

#include <array>
#include <cstdint>

class MenuModel;
struct AcquisitionServices;
struct _SysRunInfo;

struct AutoSetupContext {
    uint32_t Settle = 0;
    uint32_t SettleUs = 0;  // pause after a change
    int16_t OptActiveCh = 0;  // auto-set option bit 8
    int16_t OptTrigSet = 0;   // auto-set option bit 4
    int16_t OptAcqSet = 0;    // auto-set option bit 2
    int16_t Flag16 = 0;
    int16_t Flag18 = 0;  // nonzero keeps the channels' coupling
    uint16_t SavedAcqMode = 0;
    uint16_t SavedDepth = 0;
    std::array<int16_t, 2> SavedCoupling{};  // ground is saved as DC
    std::array<int16_t, 2> SavedBwLimit{};
    std::array<int16_t, 2> SavedVernier{};
    std::array<int16_t, 2> SavedInvert{};
    int16_t SavedTrigSrc = 0;
    int16_t TrigCh = 0;
    int16_t ShownCount = 0;
    int16_t MultiScope = 0;
    int16_t Split = 0;
    float TargetDiv = 0;
    float WorkDiv = 0;
    std::array<int16_t, 2> ScaleIdx{};
    std::array<uint16_t, 2> PeakA{};
    std::array<uint16_t, 2> PeakB{};
    std::array<int16_t, 2> TbIdx{};
    std::array<float, 2> SpanV{};
    std::array<double, 2> Freq{};
    std::array<uint16_t, 2> FreqStatus{};  // 0 measured, 0xFFFF no frequency
    MenuModel* Menu = nullptr;
    const AcquisitionServices* Res = nullptr;
    _SysRunInfo* RunInfo = nullptr;
};
