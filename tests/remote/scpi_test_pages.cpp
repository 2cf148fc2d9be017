/*
 * Command handlers and tables for the test pages, each handler showing one kind of behaviour: a
 * text, block or raw reply, a slow setter, a late reply or none. Handlers answer through the
 * engine's static reply functions, while setters leave their parameter in the shared PageLog,
 * whose mutex guards it. The channel handlers put their page's name in the reply, so a test can
 * see which table a command reached.
 */
#include "remote/scpi_test_pages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/util/never_destroyed.h"
#include "framework/scpi/scpi.h"

namespace {

std::string IndexText(const uint16_t index[2])
{
    return std::to_string(index[0]) + "," + std::to_string(index[1]);
}

void Identify(const uint16_t*, const char*) { scpi::ReplyText("TEST,SCOPE,0,1 "); }
void Echo(const uint16_t*, const char* parameter) { scpi::ReplyText(parameter ? parameter : ""); }
void Block(const uint16_t*, const char* parameter)
{
    // Made once, so that a reply costs the engine's and the transport's work only.
    static const std::string data = TestBlockData(kTestBlockMax);
    // A missing parameter or one that isn't a number gives an empty block, and a size above
    // kTestBlockMax is cut to it.
    const size_t size = std::min<size_t>(parameter ? std::strtoul(parameter, nullptr, 10) : 0, data.size());
    scpi::ReplyBlock(reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(size));
}
void Raw(const uint16_t*, const char*)
{
    // Holds a null, a CR LF and a byte above 127, so a reply treated as text would be cut or
    // altered; the length therefore goes along.
    constexpr uint8_t bytes[] = {'r', 0, '\r', '\n', 0xFF};
    scpi::ReplyRaw(bytes, sizeof(bytes));
}
void Setter(const uint16_t*, const char* parameter)
{
    // Slow enough that the jobs of a burst of setters pile up behind each other.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Locked only after the sleep, so a test can read the log while a setter is waiting.
    const std::lock_guard lock(PageLog().mutex);
    PageLog().setters.emplace_back(parameter ? parameter : "");
}
void Silent(const uint16_t*, const char*) {}
void Late(const uint16_t*, const char*)
{
    // The reply does come, but only after 1.3 seconds, unlike Silent, which never replies.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    scpi::ReplyText("late");
}
void Lock(const uint16_t*, const char*) {}
void ScaleOfChannel(const uint16_t index[2], const char*) { scpi::ReplyText(("SYSTEM " + IndexText(index)).c_str()); }
void PositionOfCh1(const uint16_t index[2], const char*) { scpi::ReplyText(("CH1 " + IndexText(index)).c_str()); }
void PositionOfCh2(const uint16_t index[2], const char*) { scpi::ReplyText(("CH2 " + IndexText(index)).c_str()); }

}  // namespace

// The row with an empty command and no handler ends the table, so new rows go above it.
const ScpiCommandRow kTestSystemTable[] = {
    {0, "*IDN?", Identify},
    {0, "ECHO?", Echo},
    {0, "BLOCk?", Block},
    {0, "RAW?", Raw},
    {0, "SETter", Setter},
    {0, "SILent?", Silent},
    {0, "LATE?", Late},
    {0, "SYSTem:LOCK", Lock},
    {0, "CHANnel#:SCALe?", ScaleOfChannel},
    {0, "", nullptr},
};

const ScpiCommandRow kTestCh1Table[] = {
    {0, "CHANnel1:POSition?", PositionOfCh1},
    {0, "", nullptr},
};

const ScpiCommandRow kTestCh2Table[] = {
    {0, "CHANnel2:POSition?", PositionOfCh2},
    {0, "", nullptr},
};

TestPageLog& PageLog()
{
    // The engine's detached worker may still run a handler while the process exits.
    static NeverDestroyed<TestPageLog> log;
    return *log;
}

// Byte i is i * 7 % 256: 252 at 36, then 3 at 37. The pattern runs through all 256 values before
// it repeats, nulls and line ends included. A shorter block is the start of a longer one, so a
// test can rebuild the data it expects from the size alone.
std::string TestBlockData(size_t bytes)
{
    std::string data(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<char>(i * 7 % 256);
    return data;
}
