#pragma once
// A page whose menu comes from the files generated from the test page's table: "Mode", a
// list stored as u8 under parameter 150; "Level", a two-line list with no parameter; "Count";
// and "Back" on the second menu page. Its SCPI rows set and read them; a soft key opens and
// steps its item's option list. Test-only.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/text/language_list.h"
#include "framework/scpi/scpi_command_row.h"
#include "framework/tasks/no_op_page.h"

class TaskManager;

inline constexpr uint16_t kTestModeParam = 150;

// The page's static menu block as the page builds it before any file is read.
std::unique_ptr<MenuBlock> MakeTestPageBlock();

class MenuTestPage final : public NoOpPage {
public:
    // Menu files are read from dataDir/Menu/<language>/TestPage<language>.txt, the languages
    // from dataDir/Menu/Language.txt.
    explicit MenuTestPage(std::filesystem::path dataDir);

    // The path of the current language's menu file.
    std::string MenuPath() const;
    void SetLanguage(int index) { language_ = index; }
    int32_t LoadResult() const { return loadResult_; }

    void Init() override;
    int32_t OnMessage(TaskMessage* msg) override;

private:
    std::filesystem::path dataDir_;
    std::array<uint8_t, kLanguageListBytes> languages_{};
    // Read and written by the SCPI worker and at registration, both under _SysMutex.
    int language_ = 0;
    int32_t loadResult_ = 0;
    std::unique_ptr<MenuBlock> block_ = MakeTestPageBlock();
};

// "TMENu" rows reach the page with files, "BARE" rows the page whose file was deleted;
// "TMENu:LANGuage n" changes the language of both and broadcasts message 164. A setter row
// comes before its query: "LEV 1" would also name "LEVel?".
extern const ScpiCommandRow kMenuTestTable[];
extern const ScpiCommandRow kBareTestTable[];
void BindMenuTestPages(MenuTestPage& withFiles, MenuTestPage& bare, TaskManager& tasks);
