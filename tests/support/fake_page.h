/*
 * Stands in for a real page and records what the task framework calls on it. The pages of one test
 * write into the same log, so the log shows the order of calls across pages and not just within
 * one. Tests steer a page through its public fields: return values for OnMessage and PreFilter,
 * and optional actions that run inside a call. The log is held by reference and must outlive the
 * page.
 */
#pragma once
// A page that writes each call into a shared log as "<page>.<operation>" and runs an action
// the test gives it, so a test sees order and reentry.

#include <functional>
#include <string>
#include <vector>

#include "framework/menu/menu_block.h"
#include "framework/tasks/task.h"

class FakePage final : public task {
public:
    // `lastMenuPage` < 0: the page has no menu block.
    explicit FakePage(std::vector<std::string>& log, int lastMenuPage = 3) : log_(log)
    {
        block_.lastPage = static_cast<int16_t>(lastMenuPage);
        hasMenu_ = lastMenuPage >= 0;
    }

    void SetDefault() override { Log("SetDefault"); }
    void Init() override
    {
        Log("Init");
        if (hasMenu_)
            Menu().BindBlock(&block_);
    }
    // Adds no log entry of its own; when it is reached through OnMessage, the log shows only that
    // call.
    void SaveLoadSetup(TaskMessage* msg) override
    {
        if (onSaveLoad)
            onSaveLoad(msg->transfer);
    }
    int32_t OnMessage(TaskMessage* msg) override
    {
        Log("OnMessage");
        // Kept before the message is handled, so an action run from here already sees the new
        // code.
        lastCode = msg->code;
        if (msg->code == task_code::kSaveLoadSetup)
            SaveLoadSetup(msg);
        return consumes;
    }
    void DataProcess() override { Run("DataProcess", onDataProcess); }
    void DrawOverlay() override { Run("DrawOverlay", onDrawOverlay); }
    void Deactivate(int32_t) override { Log("Deactivate"); }
    void HandleEvent(TaskEvent*, uint32_t) override { Log("HandleEvent"); }
    void Leave(TaskMessage*) override { Log("Leave"); }
    void Notify(TaskMessage*, int32_t) override { Log("Notify"); }
    int32_t PreFilter(TaskMessage*, uint32_t) override
    {
        Log("PreFilter");
        return preFilterResult;
    }

    MenuBlock& Block() { return block_; }

    int32_t consumes = 0;
    int32_t preFilterResult = 0;
    uint16_t lastCode = 0;
    std::function<void()> onDataProcess;
    std::function<void()> onDrawOverlay;
    std::function<void(SetupTransfer&)> onSaveLoad;

private:
    void Log(const char* operation) { log_.push_back(std::string(Name()) + "." + operation); }
    // Logs before it runs the action, so whatever the action causes on other pages comes after
    // this entry. An empty action is skipped, as calling an empty std::function throws.
    void Run(const char* operation, const std::function<void()>& action)
    {
        Log(operation);
        if (action)
            action();
    }

    std::vector<std::string>& log_;
    MenuBlock block_{};
    bool hasMenu_ = false;
};
