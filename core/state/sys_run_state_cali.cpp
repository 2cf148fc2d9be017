// The calibration block's reload and save.

#include <fcntl.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "core/state/startup_words.h"
#include "core/state/sys_run_state.h"
#include "core/store/cali_data.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/read_up_to.h"
#include "platform/unique_fd.h"

namespace {

constexpr int kPromptStorageSucceeded = 10;
constexpr int kPromptStorageFailed = 11;
// The save waits so that the file is on storage before the caller goes on.
constexpr int64_t kSaveSettleMs = 1000;
// The file is shared with the service tools, which may run as another user.
constexpr unsigned kCaliFileMode = 0666;

}  // namespace

int SysRunState::ReloadCaliData()
{
    UniqueFd fd(::open(caliFile_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen() || !caliData_) {
        std::printf("Open %s file failed!\n", caliFile_.c_str());
        return -1;
    }
    caliData_->Clear();
    // As much of the file as fits; the rest of the block keeps what it held.
    ReadUpTo(fd.Get(), caliData_->Bytes());
    fd.Reset();
    SetSelfCaliTemp(caliData_->CalTemperature());

    if (CheckAndDeriveCaliData(*caliData_, RepairCaliFlag.load() == 1))
        WriteCaliFile();
    return 0;
}

int SysRunState::SaveCaliData(bool takeCurrentTemp)
{
    if (!caliData_)
        return -1;
    const float storedTemp = caliData_->CalTemperature();
    if (takeCurrentTemp)
        caliData_->SetCalTemperature(GetCurrTemp());
    if (!WriteCaliFile()) {
        // Nothing was stored, so the block keeps the temperature it was calibrated at.
        caliData_->SetCalTemperature(storedTemp);
        return -1;
    }
    ReloadCaliData();
    return 0;
}

bool SysRunState::WriteCaliFile()
{
    const float calTemp = caliData_->CalTemperature();
    std::puts("Save Cali Data...");
    std::printf("Temperature = %f \n", static_cast<double>(calTemp));
    const std::span<const uint8_t> bytes = caliData_->Bytes();
    std::string error;
    if (!WriteFileAtomically(caliFile_, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error,
                             kCaliFileMode)) {
        if (hooks_.showPrompt)
            hooks_.showPrompt(kPromptStorageFailed);
        std::printf("Open %s file failed!\n", caliFile_.c_str());
        return false;
    }
    SetSelfCaliTemp(calTemp);
    clock_.SleepFor(kSaveSettleMs);
    if (hooks_.showPrompt)
        hooks_.showPrompt(kPromptStorageSucceeded);
    std::puts("Save Cali Data Success...");
    return true;
}
