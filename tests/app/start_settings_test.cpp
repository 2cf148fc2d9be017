// The start-up settings decision over a parameter store on the simulated EEPROM: first start,
// the factory-default request file and the stored power-on choice.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/start_settings.h"
#include "core/store/param_store.h"
#include "core/text/system_printf.h"
#include "platform/sim/devices/sim_eeprom.h"
#include "support/temp_dir.h"

namespace {

// Stands in for the shell: commands are recorded and reported as successful, so the deletions
// under test touch no real file.
class RecordingRunner final : public CommandRunner {
public:
    int RunShell(std::string_view command) override
    {
        // The view may not outlive the call, so the text is copied.
        commands.emplace_back(command);
        return ExitStatus(0);
    }
    int RunArgv(std::span<const std::string>) override { return ExitStatus(0); }
    std::optional<std::string> ReadLine(std::string_view) override { return std::nullopt; }
    void NoteRefused(std::string_view) override {}

    std::vector<std::string> commands;
};

enum class Store { FirstStart, Configured, Unreadable };

// The first three fields are the input, the others the expected decision and what is left of the
// request file.
struct Case {
    Store store;
    std::optional<std::string> request;  // the request file's text; none: no file
    uint8_t bootRest;
    bool deletes;
    bool defaultsDue;
    bool writeMarker;
    int32_t taskId;
    int32_t menuPage;
    std::optional<std::string> requestAfter;
};

// Stored values that differ from both other outcomes, page 6 with menu page 0 for defaults and 0/0
// for an unreadable store, so each result names its source.
constexpr int16_t kStoredTask = 11;
constexpr uint8_t kStoredMenuPage = 2;

std::string ReadAll(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void RunCase(const Case& c)
{
    TempDir dir;
    const std::filesystem::path image = dir.Path() / "i2c.dat";
    // A 64 KiB image of zero bytes, written before the store that is given its path.
    std::ofstream(image, std::ios::binary).write(std::string(65536, '\0').data(), 65536);
    SimEeprom eeprom(dir.Path() / "eeprom.bin",
                     c.store == Store::Unreadable ? SimEepromFault::Missing : SimEepromFault::None);
    ParamStore params(eeprom, image.string());
    params.OpenBus();
    if (c.store != Store::Unreadable) {
        // Any marker other than kConfiguredMarker means a first start; 0xFF serves as one.
        params.PutU8(kFirstStartMarkerId, c.store == Store::Configured ? kConfiguredMarker : 0xFF);
        // Parameters 90, 92 and 336 hold the saved page, its menu page and the power-on choice
        // that the decision reads back.
        params.PutI16(90, kStoredTask);
        params.PutU8(92, kStoredMenuPage);
        params.PutU8(336, c.bootRest);
    }
    const std::filesystem::path request = dir.Path() / "ToDoDefault";
    if (c.request)
        std::ofstream(request) << *c.request;

    RecordingRunner runner;
    // The installed pointer refers to a local, so it must be taken out again before this function
    // returns.
    InstallCommandRunner(&runner);
    const StartSettings settings = DecideStartSettings(params, request);
    InstallCommandRunner(nullptr);

    // The comparison covers the order as well as the text of the two commands.
    const std::vector<std::string> deletions = {"rm Data/Storage/Set/*.dat", "rm Data/Storage/Wave/*.wav"};
    EXPECT_EQ(runner.commands, c.deletes ? deletions : std::vector<std::string>{});
    EXPECT_EQ(settings.defaultsDue, c.defaultsDue);
    EXPECT_EQ(settings.writeMarker, c.writeMarker);
    EXPECT_EQ(settings.taskId, c.taskId);
    EXPECT_EQ(settings.menuPage, c.menuPage);
    // A request that was granted is rewritten to a bare "false", so it does not apply again at the
    // next start. A declined one keeps its text, newline included, and a missing file is not
    // created.
    if (c.requestAfter)
        EXPECT_EQ(ReadAll(request), *c.requestAfter);
    else
        EXPECT_FALSE(std::filesystem::exists(request));
}

TEST(StartSettings, DefaultsDeletionAndPageFollowTheStoreTheRequestFileAndTheBootChoice)
{
    const std::optional<std::string> none;
    const std::string asked = "x true y\n";
    const std::string declined = "false\n";
    // Deleting files depends on the first start alone. Defaults are due on a first start, on a
    // request containing "true" or on power-on choice 1, but only the latter two move to page 6; a
    // first start by itself keeps the stored page. An unreadable store still honours a request,
    // yet writes no marker.
    const Case cases[] = {
        {Store::FirstStart, none, 0, true, true, true, kStoredTask, kStoredMenuPage, none},
        {Store::FirstStart, asked, 0, true, true, true, 6, 0, "false"},
        {Store::FirstStart, declined, 1, true, true, true, 6, 0, declined},
        {Store::Configured, none, 0, false, false, false, kStoredTask, kStoredMenuPage, none},
        {Store::Configured, asked, 0, false, true, true, 6, 0, "false"},
        {Store::Configured, declined, 0, false, false, false, kStoredTask, kStoredMenuPage, declined},
        {Store::Configured, none, 1, false, true, true, 6, 0, none},
        {Store::Unreadable, none, 0, false, false, false, 0, 0, none},
        {Store::Unreadable, asked, 0, false, true, false, 6, 0, "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.store) << " " << c.request.value_or("-") << " "
                                        << int(c.bootRest));
        RunCase(c);
    }
}

TEST(StartSettings, OnlyTheFirstLineUpToItsLimitIsSearched)
{
    // The word must lie within the first 31 characters of the first line: 27 + 4 just fits, while
    // after 31 fillers it begins at the 32nd. In the first text the first line is empty.
    for (const auto& [text, defaultsDue] : std::vector<std::pair<std::string, bool>>{
             {"\ntrue\n", false}, {std::string(31, 'x') + "true", false}, {std::string(27, 'x') + "true", true}}) {
        TempDir dir;
        const std::filesystem::path image = dir.Path() / "i2c.dat";
        std::ofstream(image, std::ios::binary).write(std::string(65536, '\0').data(), 65536);
        SimEeprom eeprom(dir.Path() / "eeprom.bin", SimEepromFault::None);
        ParamStore params(eeprom, image.string());
        params.OpenBus();
        // A configured store does not ask for defaults itself, so the result depends on the
        // request text alone.
        params.PutU8(kFirstStartMarkerId, kConfiguredMarker);
        const std::filesystem::path request = dir.Path() / "ToDoDefault";
        std::ofstream(request) << text;
        EXPECT_EQ(DecideStartSettings(params, request).defaultsDue, defaultsDue) << text;
    }
}

}  // namespace
