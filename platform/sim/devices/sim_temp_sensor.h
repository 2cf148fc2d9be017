#pragma once
// The simulated temperature sensor: each read gives round(T x 16) of the set temperature.
// missing: the device does not open; read_error: reads fail. simctl temp steers it.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/temp_sensor.h"

class ControlSocket;

enum class SimTempFault { None, Missing, ReadError };

std::optional<SimTempFault> ParseSimTempFault(std::string_view name);
std::string_view SimTempFaultName(SimTempFault fault);

struct SimTempConfig {
    std::optional<double> celsius;  // unset: the calibration temperature of the generated file
    SimTempFault fault = SimTempFault::None;
};

// board.json's "temperature": {"celsius": <number>, "fault": "none|missing|read_error"}.
std::string ReadSimTempConfig(const nlohmann::json& value, SimTempConfig& config);
nlohmann::json SimTempConfigJson(const SimTempConfig& config);

class SimTempSensor final : public TempSensor {
public:
    explicit SimTempSensor(const SimTempConfig& config);

    int Open() override;
    bool IsOpen() const override;
    bool Read(int16_t& sixteenths) override;

    void SetCelsius(double celsius);
    void SetFault(SimTempFault fault);
    double Celsius() const;

private:
    mutable std::mutex mutex_;  // guards all below
    double celsius_;
    SimTempFault fault_;
    bool open_ = false;
};

// "temp", "temp <celsius>", "temp fault none|read_error".
void RegisterTempControl(ControlSocket& control, SimTempSensor& sensor);
