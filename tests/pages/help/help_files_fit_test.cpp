// The generated help files of every language, read as the Help page reads them and measured
// with the generated fonts: the topics of the key map in its order, names that fit the list,
// titles that fit the text pane, and a description long enough to scroll.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "core/state/sys_run_info.h"
#include "core/state/sys_run_state.h"
#include "core/text/language_list.h"
#include "pages/help/help_file.h"
#include "pages/help/help_topics.h"
#include "platform/clock.h"
#include "support/screen_text_rig.h"

namespace {

constexpr int kWideTextSize = 2;
constexpr int kTopicNameRoom = 115;
constexpr int kEntryNameRoom = 95;
constexpr int kPaneWidth = 450;
// DrawWideTextLines gives the number of the last line; from 13 on the pane scrolls.
constexpr int kScrollingLastLine = 13;
constexpr int kLayer = 1;

// A system state whose only language has the family of the language measured, so that the
// drawer breaks lines as it does for that language.
class FamilyState {
public:
    explicit FamilyState(std::string_view family)
    {
        const LanguageListBytes list = state_.LanguageList();
        list[0] = 1;
        std::copy(family.begin(), family.end(), list.begin() + kLanguageFamiliesOffset);
    }
    SysRunState* State() { return &state_; }

private:
    std::unique_ptr<_SysRunInfo> info_ = std::make_unique<_SysRunInfo>();
    ManualClock clock_{0};
    SysRunState state_{*info_, clock_};
};

int LastLine(keo_draw& drawer, std::u16string_view text)
{
    return drawer.DrawWideTextLines(0, 0, text.data(), kPaneWidth, static_cast<int>(text.size()), 0, 1, 0xFFFFFF,
                                    kLayer);
}

TEST(HelpFilesFitTest, EveryLanguagesHelpFileFitsTheBrowser)
{
    ScreenTextRig rig;
    ASSERT_TRUE(rig.Loaded());
    std::array<uint8_t, kLanguageListBytes> languages{};
    ASSERT_EQ(LoadLanguageList(languages, SCOPE_DATA_DIR "/Menu/Language.txt"), 0);
    const int count = LanguageCount(languages);
    ASSERT_EQ(count, 7);
    for (int n = 0; n < count; ++n) {
        std::array<char, kLanguageTextBytes + 1> name{};
        ASSERT_GT(GetLanguageName(languages, n, name), 1);
        const std::string language = name.data();
        const char* family =
            reinterpret_cast<const char*>(languages.data() + kLanguageFamiliesOffset + n * kLanguageTextBytes);
        FamilyState state(family);
        rig.Drawer().SetRunState(state.State());
        rig.Drawer().SetWideFontSize(kWideTextSize);

        const std::string path = std::string(SCOPE_DATA_DIR) + "/Help/KEOHelp" + language + ".txt";
        const auto book = LoadHelpFile(path.c_str());
        ASSERT_TRUE(book) << path;
        ASSERT_EQ(book->topics.size(), kHelpTopicKeys.size()) << language;
        int longest = 0;
        for (size_t t = 0; t < book->topics.size(); ++t) {
            const HelpTopic& topic = book->topics[t];
            EXPECT_EQ(std::string(topic.name.begin(), topic.name.end()), kHelpTopicKeys[t]) << language;
            const int width = rig.WideWidth(kWideTextSize, topic.name.c_str());
            EXPECT_TRUE(width >= 0 && width <= kTopicNameRoom) << language << " topic " << t << ": " << width << " px";
            const int titleEnd = LastLine(rig.Drawer(), topic.title);
            EXPECT_TRUE(titleEnd >= 0 && titleEnd < kScrollingLastLine)
                << language << " title of topic " << t << " ends on line " << titleEnd;
            for (const HelpEntry& entry : topic.entries) {
                const int entryWidth = rig.WideWidth(kWideTextSize, entry.name.c_str());
                EXPECT_TRUE(entryWidth >= 0 && entryWidth <= kEntryNameRoom)
                    << language << " entry '" << LineText(entry.name.c_str()) << "': " << entryWidth << " px";
                const int end = LastLine(rig.Drawer(), entry.text);
                EXPECT_GE(end, 0) << language << " entry '" << LineText(entry.name.c_str()) << "' has a missing glyph";
                longest = std::max(longest, end);
            }
        }
        EXPECT_GE(longest, kScrollingLastLine) << language << ": no description scrolls";
        rig.Drawer().SetRunState(nullptr);
    }
}

}  // namespace
