#pragma once
// The Default page (id 17, "Default"): the DEFAULT key's confirmation dialog and the factory
// reset it confirms, which every page, the hardware and the web remote control's files follow.
// Slots and menu handlers run on the main loop, the SCPI handlers on the job worker; both hold
// _SysMutex.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "acquisition/services/acquisition_services.h"
#include "framework/tasks/no_op_page.h"
#include "pages/default/default_dialog_texts.h"

class FactoryInfo;
struct MenuBlock;
struct ScpiCommandRow;

// The reset's own key code: it runs without the dialog.
inline constexpr uint16_t kResetWithoutDialog = 128;

// The page's static menu block as the page builds it before a file is read.
std::unique_ptr<MenuBlock> MakeDefaultMenuBlock();

class TaskForDefault final : public NoOpPage {
public:
    // The web files are written under `workDir`; the serial comes from `identity`.
    TaskForDefault(const AcquisitionServices& services, const FactoryInfo& identity, std::filesystem::path workDir);
    ~TaskForDefault() override;

    // "KEY:DEFault", ":LOCK" and ":LOCK?".
    static const ScpiCommandRow* ScpiTable();

    void SetDefault() override;
    void Init() override;
    int32_t OnMessage(TaskMessage* msg) override;
    void DrawOverlay() override;
    void Deactivate(int32_t reason) override;
    void Leave(TaskMessage* msg) override;
    int32_t PreFilter(TaskMessage* msg, uint32_t arg) override;

    // Whether the confirmation dialog is on screen.
    bool IsConfirmOpen() const { return confirmOpen_; }
    int32_t ReturnPage() const { return returnPage_; }

    // "Sure" (or code 128): opens the dialog when it is closed, else resets.
    void RestoreFactoryDefaults(KeyArg key);
    // "Cancel": closes the dialog and goes back to the page the DEFAULT key left.
    void OnCancel(KeyArg key);
    // Every key routed to the page's menu; the DEFAULT key opens the dialog.
    void OnPage(KeyArg key);

    const AcquisitionServices& Services() const { return services_; }

private:
    void LoadTexts();
    void OpenDialog();
    void CloseDialog();
    void ReprogramHardware();
    void WriteWebFiles();

    const AcquisitionServices& services_;
    const FactoryInfo& identity_;
    std::filesystem::path workDir_;
    std::unique_ptr<MenuBlock> block_;
    // The menu file read again for the dialog; the texts point into it.
    std::vector<char16_t> dialogFile_;
    DefaultDialogTexts texts_;
    bool confirmOpen_ = false;
    int32_t returnPage_;
};

// The page the menu handlers and SCPI commands act on; null while none is built.
TaskForDefault* BoundDefaultPage();
