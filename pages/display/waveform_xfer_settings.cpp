/*
 * Hands out one shared settings record, created on first use.
 */
#include "pages/display/waveform_xfer_settings.h"

WaveformXferSettings& WaveformXfer()
{
    static WaveformXferSettings settings;
    return settings;
}
