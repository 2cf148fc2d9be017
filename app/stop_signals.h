#pragma once

// SIGTERM and SIGINT are blocked before any thread starts, so every thread inherits the
// mask and the main thread collects them with a plain wait.
void BlockStopSignals();

// Waits until SIGTERM or SIGINT arrives; returns its number.
int WaitForStopSignal();
