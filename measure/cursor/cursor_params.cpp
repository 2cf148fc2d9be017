/*
 * Writes just the six XY line positions and leaves all other fields alone.
 */
#include "measure/cursor/cursor_params.h"

void InitXyCursorLayout(CursorParams& params)
{
    params.xyAmpXA = 155;
    params.xyAmpXB = 225;
    params.xyAmpYA = 270;
    params.xyAmpYB = 340;
    params.xyTimeXA = 350;
    params.xyTimeXB = 450;
}
