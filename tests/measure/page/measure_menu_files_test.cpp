// The Measure page's generated menu files in every language: they fit the soft-key column,
// and the page's own reader finds all 49 of its texts in each.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "core/text/language_list.h"
#include "framework/menu/menu_block.h"
#include "framework/menu/menu_file_check.h"
#include "measure/page/measure_page.h"
#include "measure/page/measure_texts.h"

namespace {

namespace mi = measure_item;
namespace opt = measure_options;

// Checks the generated Measure menu files twice: once against the menu block's layout and option
// lists, and once through the page's own text reader. The second test takes the language names
// from the language list and builds each file's path from them, so a language is tested only if
// its slot has a name. A final count of the languages keeps a short list from passing unnoticed.
TEST(MeasureMenuFiles, FitInEveryLanguage)
{
    // Pairs each menu item with the option list the page uses for it, so that a file offering a
    // different number of options is caught.
    constexpr std::array<ExpectedOptionCount, 17> kLists{{
        {mi::kMasterSrc, opt::kSource},  {mi::kSlaveSrc, opt::kSource},
        {mi::kAllPara, opt::kOnOff},     {mi::kStatistic, opt::kOnOff},
        {mi::kIndicator, opt::kOnOff},   {mi::kIndicatorSel, opt::kIndicatorSel},
        {mi::kWindow, opt::kOnOff},      {mi::kDvm, opt::kOnOff},
        {mi::kDvmSource, opt::kDvmSource}, {mi::kDvmMode, opt::kDvmMode},
        {mi::kAlarmOnOff, opt::kOnOff},  {mi::kWhen, opt::kWhen},
        {mi::kHistogram, opt::kHistogram}, {mi::kHistogramSource, opt::kHistogramSource},
        {mi::kUserOnOff, opt::kOnOff},   {mi::kThresholds, opt::kOnOff},
        {mi::kThresholdSource, opt::kSource},
    }};
    const std::unique_ptr<MenuBlock> block = MakeMeasureMenuBlock();
    ExpectMenuFilesFit(SCOPE_DATA_DIR, "Measure", *block, kLists);
}

TEST(MeasureMenuFiles, ThePagesReaderFindsEveryTextInEveryLanguage)
{
    const std::filesystem::path data = SCOPE_DATA_DIR;
    std::array<uint8_t, kLanguageListBytes> languages{};
    ASSERT_EQ(LoadLanguageList(languages, (data / "Menu" / "Language.txt").c_str()), 0);
    int checked = 0;
    for (int index = 0; index < static_cast<int>(kLanguageSlots); ++index) {
        std::array<char, kLanguageTextBytes> name{};
        // Unused slots have no name and therefore no file to read.
        if (GetLanguageName(languages, index, name) <= 0 || name[0] == '\0')
            continue;
        const std::string language(name.data());
        // A fresh object for each language, because the reader leaves earlier texts in place when
        // a marker is missing and the previous language would hide the gap.
        MeasureTexts texts;
        const std::filesystem::path file = data / "Menu" / language / ("Measure" + language + ".txt");
        // An unreadable file ends the test here, while an empty text below is reported and the
        // loop goes on.
        ASSERT_EQ(LoadMeasureTexts(file.string(), texts), 0) << file;
        for (int id = 0; id < item::kCount; ++id) {
            EXPECT_FALSE(texts.names[static_cast<size_t>(id)].empty()) << language << " item " << id;
            EXPECT_FALSE(texts.descriptions[static_cast<size_t>(id)].empty()) << language << " item " << id;
        }
        for (const std::u16string& text : texts.statNames)
            EXPECT_FALSE(text.empty()) << language;
        for (const std::u16string& text : texts.extras)
            EXPECT_FALSE(text.empty()) << language;
        ++checked;
    }
    EXPECT_EQ(checked, 7);
}

}  // namespace
