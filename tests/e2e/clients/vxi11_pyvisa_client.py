"""A VXI-11 client for the end-to-end tests: PyVISA with its pure-Python back end.

Usage: vxi11_pyvisa_client.py identity|other-device|timeout|lock|threads
Prints one line of results; the test compares it.
"""
import sys
import threading
import time

import pyvisa

RESOURCE = "TCPIP::127.0.0.1::inst0::INSTR"


def open_instrument(manager, resource=RESOURCE):
    instrument = manager.open_resource(resource)
    instrument.timeout = 5000
    return instrument


def identity(manager):
    print(open_instrument(manager).query("*IDN?").strip())


def other_device(manager):
    try:
        open_instrument(manager, "TCPIP::127.0.0.1::inst1::INSTR")
        print("opened")
    except Exception:  # pyvisa-py reports a refused link with a bare Exception
        print("refused")


def timeout(manager):
    instrument = open_instrument(manager)
    instrument.timeout = 500
    instrument.write("SYSTem:ERRor")
    start = time.monotonic()
    try:
        instrument.read()
        print("answered")
    except pyvisa.errors.VisaIOError as error:
        print(f"{error.abbreviation} {time.monotonic() - start:.2f}")


def lock(manager):
    open_instrument(manager).write("SYSTem:LOCK ON")
    print("written")


def threads(manager):
    mismatches = []
    instruments = [open_instrument(manager) for _ in range(20)]

    def ask(instrument):
        for _ in range(5):
            answer = instrument.query("*IDN?").strip()
            if not answer.startswith("VELKO"):
                mismatches.append(answer)
            answer = instrument.query("SYSTem:LOCK?").strip()
            if answer not in ("0", "1"):
                mismatches.append(answer)

    workers = [threading.Thread(target=ask, args=(instrument,)) for instrument in instruments]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
    print(f"mismatches {len(mismatches)} {mismatches[:3]}")


def main():
    manager = pyvisa.ResourceManager("@py")
    {"identity": identity, "other-device": other_device, "timeout": timeout, "lock": lock,
     "threads": threads}[sys.argv[1]](manager)


if __name__ == "__main__":
    main()
