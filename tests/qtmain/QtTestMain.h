#pragma once

#include "platform/Prompt.h"

// The prompt service every Qt test program runs under. A test that expects a box
// queues its answer first; any other box fails the test that caused it.
AnsweringPrompts& TestPrompts();

// The temporary folder that holds this test program's settings file.
QString TestProfileFolder();
