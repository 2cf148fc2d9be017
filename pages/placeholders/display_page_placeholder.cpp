/*
 * Passes two fixed brightness values and a palette request to the drawer it refers to, keeping no
 * state itself.
 */
#include "pages/placeholders/display_page_placeholder.h"

#include "framework/draw/keo_draw.h"

namespace {

constexpr int kDefaultGridBrightness = 50;
constexpr int kDefaultWaveBrightness = 50;

}  // namespace

void DisplayPagePlaceholder::Init()
{
    drawer_.SetGridBrightness(kDefaultGridBrightness);
    drawer_.SetWaveBrightness(kDefaultWaveBrightness);
    drawer_.LoadAuxPalette();
}
