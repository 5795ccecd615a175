// Shift held as the launcher starts, read under Wine without user32.
#pragma once

// Joins the process to the window station and its thread to the desktop it
// was started on, as user32 would, then reads whether Shift is down. False
// when any step fails (not under Wine, or a Wine without these calls).
bool JoinDesktopThenReadShift();
