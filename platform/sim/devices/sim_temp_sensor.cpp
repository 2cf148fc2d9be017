/*
 * Simulates a temperature sensor whose reading and faults come from configuration and can be
 * changed while the program runs. A JSON object is checked and turned into a SimTempConfig, from
 * which the sensor takes its starting temperature and fault; a control command then changes either
 * one through the setters. Open decides from the current fault whether the device is there, and
 * Read needs a successful Open first. The methods lock the sensor's mutex, so commands and reads
 * may come from different threads.
 */
#include "platform/sim/devices/sim_temp_sensor.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/sim/control/control_socket.h"
#include "platform/sim/fpga/cali_file_generator.h"

namespace {

using json = nlohmann::json;

struct FaultName {
    SimTempFault fault;
    std::string_view name;
};
constexpr FaultName kFaultNames[] = {
    {SimTempFault::None, "none"}, {SimTempFault::Missing, "missing"}, {SimTempFault::ReadError, "read_error"}};

// What an i16 count of sixteenths can carry.
constexpr double kLowestCelsius = std::numeric_limits<int16_t>::min() / 16.0;
// 32767 / 16 = 2047.9375 and -32768 / 16 = -2048, both exact in a double, so a temperature within
// the bounds still fits an int16_t after Read multiplies by 16 and rounds.
constexpr double kHighestCelsius = std::numeric_limits<int16_t>::max() / 16.0;

bool InSensorRange(double celsius)
{
    // strtod accepts words such as "nan" and "inf", so the test for a finite value belongs with
    // the range.
    return std::isfinite(celsius) && celsius >= kLowestCelsius && celsius <= kHighestCelsius;
}

const std::string kCelsiusRange = "a number of degrees Celsius from -2048 to 2047";

}  // namespace

std::optional<SimTempFault> ParseSimTempFault(std::string_view name)
{
    for (const FaultName& entry : kFaultNames)
        if (entry.name == name)
            return entry.fault;
    return std::nullopt;
}

std::string_view SimTempFaultName(SimTempFault fault)
{
    for (const FaultName& entry : kFaultNames)
        if (entry.fault == fault)
            return entry.name;
    // Reached for a value that is not in the table.
    return "none";
}

// Returns an empty string on success, otherwise a message for the user. Settings are stored as
// they are met, so one accepted before a bad key stays in config, and an absent key leaves its
// field alone.
std::string ReadSimTempConfig(const json& value, SimTempConfig& config)
{
    if (!value.is_object())
        return "must be an object {\"celsius\": <number>, \"fault\": \"none|missing|read_error\"}";
    for (const auto& [key, setting] : value.items()) {
        if (key == "celsius") {
            if (!setting.is_number() || !InSensorRange(setting.get<double>()))
                return "celsius must be " + kCelsiusRange;
            config.celsius = setting.get<double>();
        } else if (key == "fault") {
            // A non-string becomes nullopt before any conversion, since get<std::string>() throws
            // on other types.
            const std::optional<SimTempFault> fault = setting.is_string() ? ParseSimTempFault(setting.get<std::string>()) : std::nullopt;
            if (!fault)
                return "fault must be one of none|missing|read_error";
            config.fault = *fault;
        } else {
            return "unknown key \"" + key + "\"";
        }
    }
    return {};
}

json SimTempConfigJson(const SimTempConfig& config)
{
    // An unset temperature is written as the one the sensor really starts with, using the same
    // fallback as the constructor.
    return json{{"celsius", config.celsius.value_or(kGeneratedCalTemperature)}, {"fault", SimTempFaultName(config.fault)}};
}

SimTempSensor::SimTempSensor(const SimTempConfig& config)
    : celsius_(config.celsius.value_or(kGeneratedCalTemperature)), fault_(config.fault)
{
}

int SimTempSensor::Open()
{
    const std::lock_guard lock(mutex_);
    // The fault is looked at anew on each call: Missing set on an open sensor has no effect until
    // the next Open, which then marks it closed.
    open_ = fault_ != SimTempFault::Missing;
    return open_ ? 0 : -1;
}

bool SimTempSensor::IsOpen() const
{
    const std::lock_guard lock(mutex_);
    return open_;
}

bool SimTempSensor::Read(int16_t& sixteenths)
{
    const std::lock_guard lock(mutex_);
    if (!open_ || fault_ == SimTempFault::ReadError)
        return false;
    // Rounds to the nearest sixteenth, halves away from zero: 25.3 gives 404.8 and so 405, -0.5
    // gives -8.
    sixteenths = static_cast<int16_t>(std::lround(celsius_ * 16.0));
    return true;
}

// Does no range check: the caller passes a finite value within the bounds of InSensorRange, as the
// temp command does.
void SimTempSensor::SetCelsius(double celsius)
{
    const std::lock_guard lock(mutex_);
    celsius_ = celsius;
}

void SimTempSensor::SetFault(SimTempFault fault)
{
    const std::lock_guard lock(mutex_);
    fault_ = fault;
}

double SimTempSensor::Celsius() const
{
    const std::lock_guard lock(mutex_);
    return celsius_;
}

void RegisterTempControl(ControlSocket& control, SimTempSensor& sensor)
{
    // The handler holds a reference, so sensor must live as long as the command can be called.
    control.Register("temp", "the board temperature: temp [<celsius> | fault none|read_error]",
                     [&sensor](std::span<const std::string> words) {
                         if (words.size() == 2 && words[0] == "fault") {
                             const std::optional<SimTempFault> fault = ParseSimTempFault(words[1]);
                             // Missing acts in Open alone and would change nothing on a sensor
                             // that is already open, so the command refuses it.
                             if (!fault || *fault == SimTempFault::Missing)
                                 return ControlReply::Error("fault must be none or read_error");
                             sensor.SetFault(*fault);
                             return ControlReply{{"fault " + words[1]}, {}};
                         }
                         if (words.size() == 1) {
                             char* end = nullptr;
                             const double celsius = std::strtod(words[0].c_str(), &end);
                             // The whole word must be a number: "25x" stops at the x and an empty
                             // word converts nothing, so both are refused.
                             if (end == words[0].c_str() || *end != '\0' || !InSensorRange(celsius))
                                 return ControlReply::Error("celsius must be " + kCelsiusRange);
                             sensor.SetCelsius(celsius);
                         } else if (!words.empty()) {
                             return ControlReply::Error("usage: temp [<celsius> | fault none|read_error]");
                         }
                         // Also reached with no words, as a plain query. The value is read back
                         // from the sensor, so "temp 25.5" answers "celsius 25.500000".
                         return ControlReply{{"celsius " + std::to_string(sensor.Celsius())}, {}};
                     });
}
