/*
 * Prints one line to standard output and starts nothing.
 */
#include "remote/web_servers_placeholder.h"

#include <cstdio>

void StartWebServersPlaceholder() { std::puts("Web servers not built yet"); }
