#pragma once
// Stands in for the FFT worker thread until the math module is built.

// Starts nothing.
void StartFftWorkerPlaceholder();
