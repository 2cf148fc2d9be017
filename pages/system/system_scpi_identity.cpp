// Run control, identification and the instrument's fixed facts.

#include <sys/stat.h>

#include <array>
#include <optional>
#include <string>

#include "core/panel/front_panel.h"
#include "core/state/sys_run_state.h"
#include "framework/scpi/scpi.h"
#include "pages/system/factory_info.h"
#include "pages/system/system_page.h"
#include "pages/system/system_scpi_handlers.h"
#include "pages/system/system_scpi_parse.h"
#include "pages/system/system_scpi_support.h"

namespace {

constexpr uint16_t kRunStopKey = 91;
constexpr uint16_t kAutoKey = 66;
// A key of the factory-default page.
constexpr uint16_t kFactoryDefaultKey = 271;
// Mode 0644: the owner may write the file, everyone else may just read it.
constexpr mode_t kSerialFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;

// The remote form of each run status 0..9 (9, a time-stamped wait, answers as a wait).
constexpr std::array<uint32_t, 10> kRemoteRunStatus{1, 4, 3, 2, 0, 5, 6, 7, 8, 8};

// The factory slots of the information reply; "EN" stands between the model and the serial.
constexpr std::array<int, 9> kInfoSlotsBeforeLanguage{7, 3, 2, 8, 9, 10, 11, 6, 1};
constexpr std::array<int, 3> kInfoSlotsAfterLanguage{13, 5, 17};

// Width and height, divisions across and down, pixels per division across and down, and the
// waveform area's top row, left column, bottom row and right column.
constexpr std::array<uint16_t, 10> kScreenGeometry{800, 480, 14, 8, 50, 50, 33, 30, 433, 730};

// Looks at record 0 alone, the one RunStop also goes by.
bool Stopped(const AcquisitionServices& services) { return services.state.GetRunStatus(0) == run_status::kStop; }

// Run, stop, auto and reset commands enter as panel key events instead of calling the page's
// handlers directly.
void PostKey(const AcquisitionServices& services, uint16_t code) { services.panel.PostKeyEvent(code, 0); }

}  // namespace

void OnIdentityQuery(const uint16_t[2], const char*)
{
    // With no page bound the query sends no reply; most handlers here share this rule.
    if (TaskForSystem* page = BoundSystemPage())
        scpi::ReplyText(page->Factory().GetIdentityText().c_str());
}

void OnReset(const uint16_t[2], const char*)
{
    TaskForSystem* page = BoundSystemPage();
    if (!page)
        return;
    PostKey(page->Services(), kFactoryDefaultKey);
    page->Services().state.RequestRedraw();
}

void OnOperationCompleteQuery(const uint16_t[2], const char*) { scpi::ReplyOperationComplete(); }

void OnProcessStatusQuery(const uint16_t[2], const char*)
{
    TaskForSystem* page = BoundSystemPage();
    if (!page)
        return;
    const int16_t status = page->Services().state.GetRunStatus(0);
    // The sign is tested first because a negative status cast to size_t would become a huge index.
    // Status 1 answers 4; a status outside 0 to 9 answers 0, the same as status 4.
    const bool known = status >= 0 && static_cast<size_t>(status) < kRemoteRunStatus.size();
    ReplyRawU32(known ? kRemoteRunStatus[static_cast<size_t>(status)] : 0);
}

void OnRun(const uint16_t[2], const char*)
{
    // RUN/STOP is a toggle, so the key is posted only when stopped; otherwise a RUN sent to a
    // running instrument would stop it.
    if (TaskForSystem* page = BoundSystemPage(); page && Stopped(page->Services()))
        PostKey(page->Services(), kRunStopKey);
}

void OnStop(const uint16_t[2], const char*)
{
    // The mirror of OnRun: a STOP sent to a stopped instrument must not start it.
    if (TaskForSystem* page = BoundSystemPage(); page && !Stopped(page->Services()))
        PostKey(page->Services(), kRunStopKey);
}

void OnAuto(const uint16_t[2], const char*)
{
    if (TaskForSystem* page = BoundSystemPage())
        PostKey(page->Services(), kAutoKey);
}

void OnErrorClear(const uint16_t[2], const char*)
{
    if (TaskForSystem* page = BoundSystemPage())
        page->Services().state.RequestRedraw();
}

// A fixed answer that needs no page and does not depend on earlier commands.
void OnErrorQuery(const uint16_t[2], const char*) { scpi::ReplyText("0,\"No error\""); }

void OnInfoQuery(const uint16_t[2], const char*)
{
    TaskForSystem* page = BoundSystemPage();
    if (!page)
        return;
    const FactoryInfo& factory = page->Factory();
    std::string reply;
    // Every field after the first is preceded by its comma, empty fields included.
    bool first = true;
    // A flag is used because testing for an empty reply would lose a comma when the first field is
    // empty: an empty field followed by "A" must give ",A".
    const auto append = [&reply, &first](std::string_view field) {
        if (!first)
            reply += ',';
        first = false;
        reply += field;
    };
    // The reply has 13 fields, nine slots, the language and three more slots, so a client can find
    // each by its place.
    for (const int slot : kInfoSlotsBeforeLanguage)
        append(factory.Slot(slot));
    append("EN");
    for (const int slot : kInfoSlotsAfterLanguage)
        append(factory.Slot(slot));
    scpi::ReplyText(reply.c_str());
}

void OnSerialNumber(const uint16_t[2], const char* parameter)
{
    TaskForSystem* page = BoundSystemPage();
    if (!page || !parameter)
        return;
    const std::optional<std::string> serial = ParseSerialNumberText(parameter);
    // Text the parser refuses leaves the file, the stored serial and the screen untouched.
    if (!serial)
        return;
    // The serial in memory changes only after the write returned 0, so it does not run ahead of
    // the file. The redraw below is requested either way.
    if (page->Factory().WriteSerialNumber(serial->c_str(), kSerialFileMode) == 0)
        page->Factory().SetSerial(*serial);
    page->Services().state.RequestRedraw();
}

void OnSerialNumberQuery(const uint16_t[2], const char*)
{
    // The copy provides a terminated string, and the temporary lives until ReplyText has returned.
    if (TaskForSystem* page = BoundSystemPage())
        scpi::ReplyText(std::string(page->Factory().Slot(FactoryInfo::kSerialSlot)).c_str());
}

void OnSelectedChannelQuery(const uint16_t[2], const char*)
{
    TaskForSystem* page = BoundSystemPage();
    if (!page)
        return;
    const int16_t selected = page->Services().state.GetActiveCh();
    // The two channels answer as an integer; another selection answers with the text 0xFF.
    if (selected == 0 || selected == 1)
        ReplyInteger(selected);
    else
        scpi::ReplyText("0xFF");
}

void OnScreenGeometryQuery(const uint16_t[2], const char*)
{
    // Two bytes per value, low byte first, 20 in all: 800 is 0x0320 and goes out as 0x20, 0x03.
    // The values must agree with each other: 14 divisions of 50 pixels make 700, which is 730 -
    // 30, and 8 of 50 make 400, which is 433 - 33.
    std::array<uint8_t, 2 * kScreenGeometry.size()> bytes{};
    for (size_t i = 0; i < kScreenGeometry.size(); ++i) {
        bytes[2 * i] = static_cast<uint8_t>(kScreenGeometry[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(kScreenGeometry[i] >> 8);
    }
    scpi::ReplyRaw(bytes.data(), bytes.size());
}
