#pragma once
// SCPI over VXI-11: the three programs of the standard, served on UDP and TCP by the RPC
// library's loop in one thread of its own. The loop runs one procedure at a time, so a read
// that waits for its reply holds every other client meanwhile.

class Clock;
class RpcRegistrar;
class scpi;

// Starts the detached service thread; called once, from the SCPI engine's thread.
void StartVxi11Service(scpi& engine, Clock& clock, RpcRegistrar& registrar);
// Registers the programs and serves them. Returns only when a registration failed or the
// RPC loop ended, each said on standard error; the rest of the instrument goes on.
void RunVxi11Service(scpi& engine, Clock& clock, RpcRegistrar& registrar);
