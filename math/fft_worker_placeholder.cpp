/*
 * Provides an empty start function, so calling it has no effect.
 */
#include "math/fft_worker_placeholder.h"

void StartFftWorkerPlaceholder() {}
