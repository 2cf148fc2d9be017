// Every generated message file: each prompt fits the prompt box in every language, and a
// contact sheet per language shows them all as DrawPrompt draws them, under a font line per
// size, for a person who reads that language.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "core/text/language_list.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/prompts/prompt_table.h"
#include "support/message_entries.h"
#include "support/screen_text_rig.h"

namespace {

const std::filesystem::path kMessageDir = SCOPE_MESSAGE_DIR;

constexpr int kPromptSize = 2;
// From column 744 on FillRect leaves the prompt box out: 370 - (w + 35) / 2 + w + 75 < 800.
constexpr int kPromptRoom = 740;
constexpr int kBoxRow = 380;
constexpr int kBoxRows = 32;
constexpr int kFontLineRows = 26;
constexpr int kWideSizes = 4;
constexpr int kFrameLayer = 1;
constexpr int16_t kShutdownPrompt = 47;
// Message 16 holds letters of every language beyond ASCII.
constexpr size_t kFontLineMessage = 16;

std::vector<std::string> LanguageNames()
{
    std::array<uint8_t, kLanguageListBytes> list{};
    std::vector<std::string> names;
    if (LoadLanguageList(list, (kMessageDir.parent_path() / "Menu" / "Language.txt").c_str()) != 0)
        return names;
    for (int index = 0; index < LanguageCount(list); ++index) {
        std::array<char, kLanguageTextBytes> name{};
        GetLanguageName(list, index, name);
        names.emplace_back(name.data());
    }
    return names;
}

TEST(MessageTexts, EveryMessageFitsThePromptBoxAndIsDrawnOnItsLanguagesSheet)
{
    ScreenTextRig rig;
    ASSERT_TRUE(rig.Loaded());
    const std::vector<std::string> languages = LanguageNames();
    ASSERT_EQ(languages.size(), 7u);
    for (const std::string& language : languages) {
        SCOPED_TRACE(language);
        const std::vector<std::u16string> texts = MessageEntries(kMessageDir / ("Message" + language + ".txt"));
        ASSERT_EQ(texts.size(), static_cast<size_t>(kPromptCount));

        ContactSheet sheet(keo_draw::kColumns, kWideSizes * kFontLineRows + kPromptCount * (kBoxRows + 2));
        rig.ClearLayer(kFrameLayer);
        for (int size = 0; size < kWideSizes; ++size) {
            rig.Drawer().SetWideFontSize(size);
            rig.Drawer().DrawWideText(size * kFontLineRows, 8, texts[kFontLineMessage].c_str(), 0xE6E6E6, kFrameLayer);
        }
        sheet.Paste(rig.Drawer().GetBuffer(kFrameLayer), 0, 0, kWideSizes * kFontLineRows, keo_draw::kColumns, 0, 0);

        for (size_t id = 0; id < texts.size(); ++id) {
            const int width = rig.WideWidth(kPromptSize, texts[id].c_str());
            EXPECT_GE(width, 0) << id << " '" << LineText(texts[id].c_str()) << "' has a character the font lacks";
            EXPECT_LE(width, kPromptRoom) << id << " '" << LineText(texts[id].c_str()) << "' is " << width << " px wide";
            rig.ClearLayer(kFrameLayer);
            // The shutdown prompt's own screen stops the instrument; here its text gets a box.
            const auto shownId = static_cast<int16_t>(id) == kShutdownPrompt ? int16_t{0} : static_cast<int16_t>(id);
            rig.Drawer().DrawPrompt(PromptView{shownId, static_cast<uint16_t>(kPromptTable[id].icon), texts[id].c_str()});
            sheet.Paste(rig.Drawer().GetBuffer(kFrameLayer), kBoxRow, 0, kBoxRows, keo_draw::kColumns,
                        kWideSizes * kFontLineRows + static_cast<int>(id) * (kBoxRows + 2), 0);
        }
        EXPECT_FALSE(sheet.Write("messages-" + language + ".png").empty());
    }
}

}  // namespace
