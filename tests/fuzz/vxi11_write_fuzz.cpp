// VXI-11 calls as two clients make them, against the instrument and the real engine: the
// written data and flags, reads, links made and ended. Input: runs of
// [call][flags][n: 2 bytes, little-endian][n bytes]; the low 2 bits of `call` choose write,
// read, create or destroy, bit 4 a wrong link id, bit 5 the second client.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_engine_rig.h"
#include "platform/clock.h"
#include "remote/vxi11_instrument.h"

namespace {

constexpr unsigned long kIoTimeoutMs = 1000;

Vxi11Instrument& Instrument()
{
    static ManualClock clock;
    static Vxi11Instrument instrument(ScpiRigEngine(), clock);
    return instrument;
}

void Write(Vxi11Instrument& instrument, int connection, Device_Link lid, uint8_t flags, const uint8_t* data,
           size_t size)
{
    Device_WriteParms parms{lid, kIoTimeoutMs, 0, flags, {static_cast<u_int>(size), const_cast<char*>(reinterpret_cast<const char*>(data))}};
    const Device_WriteResp* result = instrument.Write(parms, connection);
    const bool known = result->error == vxi11_error::kNone || result->error == vxi11_error::kSyntax ||
                       result->error == vxi11_error::kInvalidLink;
    // A write is taken whole or refused; it never reports more than it was given.
    if (!known || result->size > size || (result->error == vxi11_error::kNone && result->size != size))
        std::abort();
}

void Read(Vxi11Instrument& instrument, int connection, Device_Link lid)
{
    const Device_ReadParms parms{lid, 0x10000, kIoTimeoutMs, 0, 0, '\n'};
    const Device_ReadResp* result = instrument.Read(parms, connection);
    if (result->data.data_len > 0 && (result->error != vxi11_error::kNone || !result->data.data_val))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Vxi11Instrument& instrument = Instrument();
    for (size_t at = 0; at + 4 <= size;) {
        const uint8_t call = data[at];
        const uint8_t flags = data[at + 1];
        const size_t length = std::min<size_t>(static_cast<size_t>(data[at + 2] | data[at + 3] << 8), size - at - 4);
        at += 4;
        const int connection = (call >> 5) & 1;
        const Device_Link lid = (call & 0x10) != 0 ? kVxi11Link + 1 : kVxi11Link;
        switch (call & 3) {
        case 0:
            Write(instrument, connection, lid, flags, data + at, length);
            break;
        case 1:
            Read(instrument, connection, lid);
            break;
        case 2: {
            std::string device(reinterpret_cast<const char*>(data + at), length);
            const Create_LinkParms parms{0, false, 0, device.data()};
            if (instrument.CreateLink(parms, connection)->error == vxi11_error::kNone && device.c_str() != std::string("inst0"))
                std::abort();
            break;
        }
        default:
            instrument.DestroyLink(connection);
            break;
        }
        at += length;
    }
    // The next input meets fresh links.
    instrument.DestroyLink(0);
    instrument.DestroyLink(1);
    AwaitEngineIdle();
    return 0;
}
