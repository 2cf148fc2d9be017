/*
 * Wraps LZO1X-1 so that each compression or decompression first initialises the library, then runs
 * the codec and turns the outcome into an lzo_result code. Compression uses the shared work area,
 * so only one call compresses at a time; decompression passes no work area and takes no lock.
 * Output that brings no gain in size is reported as incompressible instead of being given a
 * length.
 */
#include "core/util/lzo_block.h"

#include <array>
#include <cstdio>
#include <lzo/lzo1x.h>
#include <mutex>

namespace {

std::mutex workAreaMutex;
// The compressor's dictionary, one for the process; guarded by workAreaMutex.
std::array<lzo_align_t, (LZO1X_1_MEM_COMPRESS + sizeof(lzo_align_t) - 1) / sizeof(lzo_align_t)>
    workArea;

bool LibraryReady()
{
    if (lzo_init() == LZO_E_OK)
        return true;
    std::puts("internal error - lzo_init() failed !!!");
    return false;
}

// The library's own code reaches only the console; the caller gets kFailed whatever the cause,
// when compressing and when decompressing.
int Failed(int libraryCode)
{
    std::printf("internal error - compression failed: %d\n", libraryCode);
    return lzo_result::kFailed;
}

int Incompressible()
{
    std::puts("This block contains incompressible data.");
    return lzo_result::kIncompressible;
}

}  // namespace

// A full screen image needs a destination of at least 1152054 + 72003 + 67 = 1224124 bytes.
int CompressScreenBlock(std::span<const uint8_t, kScreenBlockSize> source,
                        std::span<uint8_t> destination, size_t& lengthOut)
{
    return CompressBlock(source, destination, lengthOut);
}

int CompressBlock(std::span<const uint8_t> source, std::span<uint8_t> destination,
                  size_t& lengthOut)
{
    if (!LibraryReady())
        return lzo_result::kInitFailed;
    // The compressor does not check the output bound itself.
    if (destination.size() < LzoWorstCaseSize(source.size()))
        return Failed(LZO_E_OUTPUT_OVERRUN);
    lzo_uint compressed = 0;
    int code = LZO_E_OK;
    {
        std::lock_guard lock(workAreaMutex);
        code = lzo1x_1_compress(source.data(), static_cast<lzo_uint>(source.size()),
                                destination.data(), &compressed, workArea.data());
    }
    if (code != LZO_E_OK)
        return Failed(code);
    // An empty source always ends here, because any length is >= 0. The destination may already
    // have been written, although lengthOut keeps its old value.
    if (compressed >= source.size())
        return Incompressible();
    lengthOut = compressed;
    return lzo_result::kOk;
}

int DecompressBlock(std::span<const uint8_t> source, std::span<uint8_t> destination,
                    size_t& lengthOut)
{
    if (!LibraryReady())
        return lzo_result::kInitFailed;
    // Carries the destination's capacity in, which bounds the decoder's writes, and the number of
    // bytes produced out.
    lzo_uint produced = static_cast<lzo_uint>(destination.size());
    const int code = lzo1x_decompress_safe(source.data(), static_cast<lzo_uint>(source.size()),
                                           destination.data(), &produced, nullptr);
    if (code != LZO_E_OK)
        return Failed(code);
    if (produced <= source.size())
        return Incompressible();
    std::printf("decompress %lu bytes into %lu bytes\n", static_cast<unsigned long>(source.size()),
                static_cast<unsigned long>(produced));
    lengthOut = produced;
    return lzo_result::kOk;
}
