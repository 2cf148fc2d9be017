#pragma once
// Simulated USB disks: simctl usb insert [sdX] [fat32|fat16|ntfs] writes the disk's images
// under root/dev (the whole device without a file-system signature, partition 1 with one)
// and sends an "add" device event; simctl usb remove sends "remove" and deletes them.

#include <filesystem>

class ControlSocket;

void RegisterUsbControl(ControlSocket& control, const std::filesystem::path& root);
