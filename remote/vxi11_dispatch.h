#pragma once
// The dispatchers of the three VXI-11 programs, in the RPC library's form: each decodes the
// arguments, calls the procedure, sends its result and frees the arguments; procedure 0
// answers empty and an unlisted one gets "no such procedure".

#include "remote/vxi11.h"

class Vxi11Instrument;

// The instrument the procedures serve; set once, before the RPC loop starts.
void ServeVxi11Instrument(Vxi11Instrument& instrument);

void device_async_1(svc_req* request, SVCXPRT* transport);
void device_core_1(svc_req* request, SVCXPRT* transport);
void device_intr_1(svc_req* request, SVCXPRT* transport);
