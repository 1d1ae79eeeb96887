#pragma once

// The former name of editor/propdesk_client.h, for the one file still naming
// it (level_editor.cpp, which changes on another branch now). Goes once that
// file includes propdesk_client.h.
#include "editor/propdesk_client.h"
