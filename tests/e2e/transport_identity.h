#pragma once
// The factory files of the transport suites, and the identity they make scopeapp report.

#include <filesystem>
#include <fstream>

#include "e2e/scopeapp_fixture.h"

inline constexpr char kTransportIdentity[] = "VELKO Technologies,ABC123,SN0001234,1.2.3";

inline void WriteTransportIdentity(const ScopeAppInstance& scope)
{
    std::filesystem::create_directories(scope.WorkDir() / "Data");
    std::ofstream(scope.WorkDir() / "Data" / "Information", std::ios::binary)
        << "[FACTORY] VELKO\n[MODEL] ABC123\n[SOFTWARE] 1.2.3\n";
    std::ofstream(scope.WorkDir() / "SN.txt", std::ios::binary) << "[SERIAL] SN0001234\n";
}
