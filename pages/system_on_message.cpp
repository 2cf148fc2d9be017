/*
 * Answers each message with 0 and never reads the message.
 */
#include "pages/system_page.h"

int32_t TaskForSystem::OnMessage(TaskMessage*) { return 0; }
