/*
 * Keeps the directory, bus and state it is given, and answers reads and writes with -1.
 */
#include "pages/factory_info.h"

#include <utility>

FactoryInfo::FactoryInfo(std::filesystem::path workDir, FpgaBus& bus, SysRunState& state)
    : workDir_(std::move(workDir)), bus_(bus), state_(state)
{
}

int FactoryInfo::ReadFactoryInfo() { return -1; }
int FactoryInfo::ReadSerialNumber() { return -1; }
int FactoryInfo::WriteSerialNumber(const char*, mode_t) { return -1; }

std::string_view FactoryInfo::Slot(int n) const
{
    if (n < 0 || n >= kSlots)
        return {};
    // The view points into slots_, so it must not outlive this object.
    return slots_[static_cast<size_t>(n)].data();
}

void FactoryInfo::SetSerial(std::string_view) {}
std::string FactoryInfo::GetIdentityText() const { return {}; }
