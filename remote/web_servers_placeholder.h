#pragma once
// Stands in for the remote control's two web servers until they are built.

// One console line, then returns.
void StartWebServersPlaceholder();
