/*
 * Builds the store first and then the manager that works on it, so a test starts with both ready
 * and no pages. AddPage creates a page and registers it through Register, and the pages share one
 * log that TakeLog reads.
 */
#pragma once
// A task manager over a private menu lock and a parameter store on a simulated EEPROM, with
// fake pages registered by id and name.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/fpga/sem_lock.h"
#include "core/store/param_store.h"
#include "framework/tasks/task_manager.h"
#include "platform/sim/devices/sim_eeprom.h"
#include "support/fake_page.h"
#include "support/private_sem_key.h"
#include "support/temp_dir.h"

class PageRig : public ::testing::Test {
protected:
    PageRig()
    {
        // Keeps what the store prints while it is built out of the test output.
        testing::internal::CaptureStdout();
        params_ = std::make_unique<ParamStore>(eeprom_, (dir_.Path() / "i2c.dat").string());
        testing::internal::GetCapturedStdout();
        tasks_ = std::make_unique<TaskManager>(menuLock_, *params_);
    }

    FakePage& AddPage(int32_t id, const char* name, int lastMenuPage = 3)
    {
        FakePage& page = pages_.emplace_back(log_, lastMenuPage);
        EXPECT_EQ(Register(id, name, page, task_code::kInitialise), id);
        return page;
    }

    int32_t Register(int32_t id, const char* name, task& page, uint16_t startCode,
                     const ScpiCommandRow* table = nullptr)
    {
        TaskTableRow row{id, {}, &page, table};
        // The row starts zeroed, so a shorter name is padded with zeros. A name as long as the
        // field or longer is cut to fit and has no terminator.
        std::memcpy(row.name, name, std::min(std::strlen(name), sizeof row.name));
        TaskMessage start{};
        start.code = startCode;
        return tasks_->Register(row, start);
    }

    // Leaves the log empty, so each call returns just the entries added since the last one.
    std::vector<std::string> TakeLog() { return std::exchange(log_, {}); }

    // Members are built in this order: the key must exist before the lock, and the directory
    // before the EEPROM file in it.
    PrivateSemKey semKey_;
    SemLock menuLock_{semKey_.Key()};
    TempDir dir_;
    SimEeprom eeprom_{dir_.Path() / "eeprom.bin", SimEepromFault::None};
    std::unique_ptr<ParamStore> params_;
    std::unique_ptr<TaskManager> tasks_;
    std::vector<std::string> log_;
    std::deque<FakePage> pages_;  // stable addresses: the manager keeps pointers
};
