/*
 * Routes the requests of three RPC programs to their handlers through one table-driven dispatcher.
 * Each program's entry point passes its own table to Dispatch, which finds the procedure, decodes
 * the arguments into a union, runs the handler and encodes the record it returns. Handlers with
 * work to do go on to the one registered instrument, so ServeVxi11Instrument must have run before
 * the first request; the others answer from a static record. Results travel by pointer and have to
 * stay valid until the reply is encoded.
 */
#include "remote/vxi11_dispatch.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "remote/vxi11_instrument.h"

namespace {

Vxi11Instrument* servedInstrument = nullptr;  // set before the RPC loop starts, then only read

using Serve = void* (*)(void* arguments, svc_req* request);

// The record types are erased here, so the compiler can't check a row: the decode routine, the
// encode routine and the handler's own types have to be kept in step by hand.
struct Procedure {
    rpcproc_t number;
    xdrproc_t decodeArguments;
    xdrproc_t encodeResult;
    Serve serve;
};

// The routines take different record types; the library calls them through one type.
template <typename Routine>
xdrproc_t AsXdrProc(Routine routine)
{
    // GCC's warning about casts between unlike function types treats void (*)() as matching any of
    // them, so going through it converts without a warning.
    return reinterpret_cast<xdrproc_t>(reinterpret_cast<void (*)()>(routine));
}

// Body is a template argument, so each instantiation is a plain function that fits Serve and
// restores the argument type the table row has erased.
template <typename Arguments, typename Result, Result* (*Body)(Arguments*, svc_req*)>
void* Call(void* arguments, svc_req* request)
{
    return Body(static_cast<Arguments*>(arguments), request);
}

// The procedures that are accepted and do nothing answer success from a zero record.
template <typename Result>
void* Succeed(void*, svc_req*)
{
    // Static because the dispatcher encodes the record after this returns. Procedures with the
    // same Result type share one record, which works since nothing here writes to it.
    static Result result{};
    return &result;
}

// Room for the arguments of any procedure, decoded by the RPC library.
union Arguments {
    Device_Link link;
    Create_LinkParms createLink;
    Device_WriteParms write;
    Device_ReadParms read;
    Device_GenericParms generic;
    Device_LockParms lock;
    Device_EnableSrqParms enableSrq;
    Device_DocmdParms docmd;
    Device_RemoteFunc remoteFunc;
    Device_SrqParms srq;
};

// The instrument keys its link state by this descriptor; TCP gives each accepted connection one of
// its own.
int Connection(const svc_req* request) { return request->rq_xprt->xp_fd; }

void Dispatch(std::span<const Procedure> table, svc_req* request, SVCXPRT* transport)
{
    // Answered before the table is searched, so a table needs no row for the RPC library's
    // customary ping.
    if (request->rq_proc == NULLPROC) {
        (void)svc_sendreply(transport, AsXdrProc(xdr_void), nullptr);
        return;
    }
    const auto procedure = std::ranges::find(table, request->rq_proc, &Procedure::number);
    if (procedure == table.end()) {
        svcerr_noproc(transport);
        return;
    }
    Arguments arguments{};
    // Arguments that don't decode end the request here, before a handler can see them.
    if (!svc_getargs(transport, procedure->decodeArguments, reinterpret_cast<caddr_t>(&arguments))) {
        svcerr_decode(transport);
        return;
    }
    // The result is a static or a record inside the instrument, so it is not freed here.
    void* result = procedure->serve(&arguments, request);
    // Encoding happens inside this call, so the data pointer of a read's result must still be
    // valid at this point.
    if (!svc_sendreply(transport, procedure->encodeResult, static_cast<char*>(result)))
        svcerr_systemerr(transport);
    // The decoding routine also frees what it allocated, such as strings and byte arrays. A
    // handler must therefore keep no pointer into its arguments once it has returned.
    if (!svc_freeargs(transport, procedure->decodeArguments, reinterpret_cast<caddr_t>(&arguments))) {
        // What the library decoded is lost memory at worst; serving goes on.
        std::fputs("unable to free arguments\n", stderr);
        std::fflush(stderr);
    }
}

const Procedure kAsyncProcedures[] = {
    {device_abort, AsXdrProc(xdr_Device_Link), AsXdrProc(xdr_Device_Error),
     Call<Device_Link, Device_Error, device_abort_1_svc>},
};

// The rows that only succeed still name real argument routines, so a malformed request gets a
// decode error and not a success.
const Procedure kCoreProcedures[] = {
    {create_link, AsXdrProc(xdr_Create_LinkParms), AsXdrProc(xdr_Create_LinkResp),
     Call<Create_LinkParms, Create_LinkResp, create_link_1_svc>},
    {device_write, AsXdrProc(xdr_Device_WriteParms), AsXdrProc(xdr_Device_WriteResp),
     Call<Device_WriteParms, Device_WriteResp, device_write_1_svc>},
    {device_read, AsXdrProc(xdr_Device_ReadParms), AsXdrProc(xdr_Device_ReadResp),
     Call<Device_ReadParms, Device_ReadResp, device_read_1_svc>},
    {device_readstb, AsXdrProc(xdr_Device_GenericParms), AsXdrProc(xdr_Device_ReadStbResp),
     Succeed<Device_ReadStbResp>},
    {device_trigger, AsXdrProc(xdr_Device_GenericParms), AsXdrProc(xdr_Device_Error), Succeed<Device_Error>},
    {device_clear, AsXdrProc(xdr_Device_GenericParms), AsXdrProc(xdr_Device_Error), Succeed<Device_Error>},
    {device_remote, AsXdrProc(xdr_Device_GenericParms), AsXdrProc(xdr_Device_Error), Succeed<Device_Error>},
    {device_local, AsXdrProc(xdr_Device_GenericParms), AsXdrProc(xdr_Device_Error), Succeed<Device_Error>},
    {device_lock, AsXdrProc(xdr_Device_LockParms), AsXdrProc(xdr_Device_Error), Succeed<Device_Error>},
    {device_unlock, AsXdrProc(xdr_Device_Link), AsXdrProc(xdr_Device_Error), Succeed<Device_Error>},
    {device_enable_srq, AsXdrProc(xdr_Device_EnableSrqParms), AsXdrProc(xdr_Device_Error), Succeed<Device_Error>},
    {device_docmd, AsXdrProc(xdr_Device_DocmdParms), AsXdrProc(xdr_Device_DocmdResp), Succeed<Device_DocmdResp>},
    {destroy_link, AsXdrProc(xdr_Device_Link), AsXdrProc(xdr_Device_Error),
     Call<Device_Link, Device_Error, destroy_link_1_svc>},
    {create_intr_chan, AsXdrProc(xdr_Device_RemoteFunc), AsXdrProc(xdr_Device_Error), Succeed<Device_Error>},
    {destroy_intr_chan, AsXdrProc(xdr_void), AsXdrProc(xdr_Device_Error), Succeed<Device_Error>},
};

// The interrupt channel's one procedure answers with an empty result.
const Procedure kIntrProcedures[] = {
    {device_intr_srq, AsXdrProc(xdr_Device_SrqParms), AsXdrProc(xdr_void), Succeed<char>},
};

}  // namespace

// Keeps the address only, so the instrument has to outlive the RPC loop.
void ServeVxi11Instrument(Vxi11Instrument& instrument) { servedInstrument = &instrument; }

Create_LinkResp* create_link_1_svc(Create_LinkParms* parms, svc_req* request)
{
    return servedInstrument->CreateLink(*parms, Connection(request));
}

Device_WriteResp* device_write_1_svc(Device_WriteParms* parms, svc_req* request)
{
    return servedInstrument->Write(*parms, Connection(request));
}

Device_ReadResp* device_read_1_svc(Device_ReadParms* parms, svc_req* request)
{
    return servedInstrument->Read(*parms, Connection(request));
}

// The connection, not the link id that was sent, selects the state to drop.
Device_Error* destroy_link_1_svc(Device_Link*, svc_req* request) { return servedInstrument->DestroyLink(Connection(request)); }

// Needs no connection, as Abort changes no link's state.
Device_Error* device_abort_1_svc(Device_Link*, svc_req*) { return servedInstrument->Abort(); }

void device_async_1(svc_req* request, SVCXPRT* transport) { Dispatch(kAsyncProcedures, request, transport); }

void device_core_1(svc_req* request, SVCXPRT* transport) { Dispatch(kCoreProcedures, request, transport); }

// Numbers are looked up in this program's table alone, so one that belongs to another program
// counts as unlisted.
void device_intr_1(svc_req* request, SVCXPRT* transport) { Dispatch(kIntrProcedures, request, transport); }
