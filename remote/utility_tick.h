#pragma once
// The once-a-pass tick of the Utility page.

class TaskManager;

// Sends the Utility page the event {kind 4, code 5} while it is the current page.
void NotifyUtilityTick(TaskManager& tasks);
