#pragma once
// The first sector of a block device ("/dev/sda", "/dev/sda1"), opened read-only through
// BoardPath: the kernel's device on the board, a disk image under the root on the simulated
// board.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

using DiskSector = std::array<uint8_t, 512>;

// The file systems a USB disk is recognised by: a text at an offset of its first sector.
struct FileSystemSignature {
    std::string_view kind;
    std::string_view text;
    size_t offset;
};
inline constexpr FileSystemSignature kFileSystemSignatures[] = {
    {"fat32", "FAT32", 82}, {"ntfs", "NTFS", 3}, {"fat16", "FAT16", 54}};

class BlockDevices {
public:
    virtual ~BlockDevices() = default;
    // False when the device does not open. A device that opens but cannot be read leaves the
    // sector zero.
    virtual bool ReadFirstSector(const std::string& device, DiskSector& sector) = 0;
};

class BoardBlockDevices final : public BlockDevices {
public:
    bool ReadFirstSector(const std::string& device, DiskSector& sector) override;
};
