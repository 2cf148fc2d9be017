#pragma once
// The simulated board as the acquisition objects see it: the virtual FPGA register core with
// its acquisition engine (the FPGA sequences rig), a file-backed parameter store under a
// temporary board root, the system state over a run-information record, the calibration
// block read from the generated calibration file, prompts and the acquisition core.

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/capture/dso_core.h"
#include "core/state/sys_run_state.h"
#include "core/store/cali_data.h"
#include "core/store/param_store.h"
#include "core/store/settings_image.h"
#include "fpga_sequences_rig.h"
#include "framework/prompts/prompt_messages.h"
#include "platform/board_path.h"
#include "platform/cali_data_layout.h"
#include "platform/sim/devices/sim_eeprom.h"
#include "platform/sim/fpga/cal_truth.h"
#include "platform/sim/fpga/cali_file_generator.h"
#include "support/temp_dir.h"

// Points SCOPE_ROOT at a fresh folder for the rig's life; set before any thread starts.
class ScopedBoardRoot {
public:
    ScopedBoardRoot()
    {
        const char* previous = std::getenv("SCOPE_ROOT");
        previous_ = previous ? previous : "";
        hadPrevious_ = previous != nullptr;
        ::setenv("SCOPE_ROOT", dir_.Path().c_str(), 1);
    }
    ~ScopedBoardRoot()
    {
        if (hadPrevious_)
            ::setenv("SCOPE_ROOT", previous_.c_str(), 1);
        else
            ::unsetenv("SCOPE_ROOT");
    }
    ScopedBoardRoot(const ScopedBoardRoot&) = delete;
    ScopedBoardRoot& operator=(const ScopedBoardRoot&) = delete;

    const std::filesystem::path& Path() const { return dir_.Path(); }

private:
    TempDir dir_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// The calibration file the simulated board carries, read whole into a block.
inline std::unique_ptr<CaliData> LoadGeneratedCalibration(const std::filesystem::path& root)
{
    auto block = std::make_unique<CaliData>();
    const std::filesystem::path file = BoardPathFor(BoardKind::Simulated, root, kCaliDataFile);
    std::string error;
    if (!EnsureCalibrationFile(file, CalTruth(CalTruthConfig{}), error))
        return block;
    std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(block->Bytes().data()), static_cast<std::streamsize>(block->Bytes().size()));
    return block;
}

// The parameter store's files as a prepared working directory has them: the EEPROM's folder
// and a zero-filled settings image. Returns the image's path.
inline std::filesystem::path PrepareParamFiles(const std::filesystem::path& root)
{
    std::filesystem::create_directories(root / "sim");
    const std::filesystem::path image = root / "Data" / "i2c.dat";
    std::filesystem::create_directories(image.parent_path());
    const std::vector<char> zeros(kSettingsImageBytes, 0);
    std::ofstream(image, std::ios::binary).write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    return image;
}

class BoardRig {
public:
    // A decoder given here answers status reads before the virtual FPGA's own parts do.
    explicit BoardRig(std::unique_ptr<FpgaDecoder> first = nullptr) : board(std::move(first))
    {
        state.BindParamStore(&params);
        FpgaBus::BindSysRunState(&state);
    }
    ~BoardRig() { FpgaBus::BindSysRunState(nullptr); }
    BoardRig(const BoardRig&) = delete;
    BoardRig& operator=(const BoardRig&) = delete;

    std::filesystem::path Root() const { return root.Path(); }

    // A signal centred on 0 V.
    void SetSignal(SimInput input, SignalShape shape, double hz, double vpp)
    {
        SimSignal signal = board.signals.Get(input);
        signal.shape = shape;
        signal.frequency = hz;
        signal.amplitude = vpp;
        signal.offset = 0.0;
        std::string error;
        board.signals.Set(input, signal, error);
    }

    ScopedBoardRoot root;
    FpgaSequencesRig board;
    std::filesystem::path imageFile = PrepareParamFiles(root.Path());
    SimEeprom eeprom{root.Path() / "sim" / "eeprom.bin", SimEepromFault::None};
    ParamStore params{eeprom, imageFile.string()};
    std::unique_ptr<_SysRunInfo> info = std::make_unique<_SysRunInfo>();
    SysRunState state{*info, board.clock};
    std::unique_ptr<CaliData> cali = LoadGeneratedCalibration(root.Path());
    PromptMessages prompts{board.clock};
    DsoCore core;
};
