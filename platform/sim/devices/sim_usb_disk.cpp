/*
 * Plays the plugging and unplugging of a USB disk by writing small image files and sending a
 * device event. The usb command passes its words to Insert or Remove, which share one list of the
 * files written so far. In both, the files change before the event goes out, so a listener that
 * reacts to the event finds the new state on disk.
 */
#include "platform/sim/devices/sim_usb_disk.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/block_devices.h"
#include "platform/sim/control/control_socket.h"
#include "platform/sim/devices/sim_uevent_source.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kSectorBytes = 512;
// The events carry no disk name, so a listener has to look in the device directory to learn which
// disk came or went.
constexpr char kAddEvent[] = "add@/devices/sim/usb";
constexpr char kRemoveEvent[] = "remove@/devices/sim/usb";

// The result points into the shared signature table; nullptr means an unknown kind.
const FileSystemSignature* FindSignature(std::string_view kind)
{
    for (const FileSystemSignature& signature : kFileSystemSignatures)
        if (signature.kind == kind)
            return &signature;
    return nullptr;
}

// Accepts "sda" to "sdz" and nothing else, so "sda1" or a name with a path separator never becomes
// part of a file path.
bool IsDiskName(std::string_view name)
{
    return name.size() == 3 && name.substr(0, 2) == "sd" && name[2] >= 'a' && name[2] <= 'z';
}

// The images the last insert wrote, so that remove deletes only those.
struct InsertedDisks {
    std::mutex mutex;  // guards files
    std::vector<fs::path> files;
};

ControlReply Insert(const fs::path& root, InsertedDisks& inserted, std::span<const std::string> words)
{
    // words[0] is "insert" itself. With no further words this makes dev/sda and dev/sda1 with a
    // fat32 signature.
    const std::string disk = words.size() > 1 ? words[1] : "sda";
    const FileSystemSignature* signature = FindSignature(words.size() > 2 ? words[2] : "fat32");
    if (words.size() > 3 || !IsDiskName(disk) || !signature)
        return ControlReply::Error("usage: usb insert [sda..sdz] [fat32|fat16|ntfs]");
    std::string sector(kSectorBytes, '\0');
    const fs::path whole = root / "dev" / disk;
    const fs::path partition = root / "dev" / (disk + "1");
    std::string error;
    if (!WriteFileAtomically(whole, sector, error))
        return ControlReply::Error(error);
    // Replaces as many bytes as the signature has, so a signature that lies within the sector
    // keeps the image at 512 bytes.
    sector.replace(signature->offset, signature->text.size(), signature->text);
    if (!WriteFileAtomically(partition, sector, error))
        return ControlReply::Error(error);
    {
        const std::lock_guard lock(inserted.mutex);
        inserted.files.push_back(whole);
        inserted.files.push_back(partition);
    }
    // The files are already recorded, so after this error "usb remove" still deletes them.
    if (!SendSimUevent(UeventSocketPath(root), kAddEvent))
        return ControlReply::Error("images written; nobody listens for device events");
    return ControlReply{{"inserted " + disk + " " + std::string(signature->kind)}, {}};
}

ControlReply Remove(const fs::path& root, InsertedDisks& inserted)
{
    {
        const std::lock_guard lock(inserted.mutex);
        for (const fs::path& file : inserted.files) {
            std::error_code ignored;
            // Inserting the same disk twice lists its files twice; the second removal finds
            // nothing, which is no error here.
            fs::remove(file, ignored);
        }
        inserted.files.clear();
    }
    if (!SendSimUevent(UeventSocketPath(root), kRemoveEvent))
        return ControlReply::Error("nobody listens for device events");
    return ControlReply{{"removed"}, {}};
}

}  // namespace

void RegisterUsbControl(ControlSocket& control, const fs::path& root)
{
    // The handler outlives this function, so it shares ownership of the list and keeps its own
    // copy of root.
    auto inserted = std::make_shared<InsertedDisks>();
    control.Register("usb", "USB disks: usb insert [sdX] [fat32|fat16|ntfs] | usb remove",
                     [root, inserted](std::span<const std::string> words) {
                         if (!words.empty() && words[0] == "insert")
                             return Insert(root, *inserted, words);
                         if (words.size() == 1 && words[0] == "remove")
                             return Remove(root, *inserted);
                         return ControlReply::Error("usage: usb insert [sdX] [fat32|fat16|ntfs] | usb remove");
                     });
}
