// Placeholders of the readouts and the soft-key column until they are drawn.

#include "framework/keo_draw.h"

void keo_draw::UpdateMarkers() {}
void keo_draw::DrawAcquisitionBox() {}
void keo_draw::DrawPositionReadout() {}
void keo_draw::DrawTriggerBox() {}
void keo_draw::DrawChannelReadouts() {}
void keo_draw::DrawMemoryBar() {}
void keo_draw::DrawLevelMarkers() {}
void keo_draw::DrawRunStatus() {}
void keo_draw::DrawOffsetLabels() {}
void keo_draw::DrawSourceMarkers() {}
void keo_draw::DrawCounterBox() {}
int keo_draw::DrawSoftKeyMenu(int, MenuModel*, const char*) { return -1; }
int keo_draw::DrawOptionList(int, MenuModel*) { return -1; }
