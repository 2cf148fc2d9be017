/*
 * Fetches raw readings from the temperature sensor's device file, which is opened once and then
 * kept. Open hands back the descriptor itself instead of a bool.
 */
#include "platform/temp_sensor.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/board_path.h"
#include "platform/unique_fd.h"

namespace {

class DeviceTempSensor final : public TempSensor {
public:
    int Open() override
    {
        if (!fd_.IsOpen())
            fd_.Reset(::open(BoardPath(kTempSensorDevice).c_str(), O_RDWR | O_CLOEXEC));
        return fd_.Get();
    }

    bool IsOpen() const override { return fd_.IsOpen(); }

    bool Read(int16_t& sixteenths) override
    {
        // A short read counts as a failure, so true means that both bytes arrived.
        return fd_.IsOpen() && ::read(fd_.Get(), &sixteenths, sizeof sixteenths) == static_cast<ssize_t>(sizeof sixteenths);
    }

private:
    UniqueFd fd_;
};

}  // namespace

std::unique_ptr<TempSensor> MakeDeviceTempSensor() { return std::make_unique<DeviceTempSensor>(); }
