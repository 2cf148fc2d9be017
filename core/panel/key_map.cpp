/*
 * Walks KeyMap to its -1 end row, so looking up -1 also gives -1.
 */
#include "core/panel/key_map.h"

int KeyMapRowOf(int code)
{
    for (int row = 0; KeyMap[row].code != -1; ++row)
        if (KeyMap[row].code == code)
            return row;
    return -1;
}
