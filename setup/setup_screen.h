// The frame of the store's setup screens that keep a settings area or a
// small file on the framework directly (the printers, the cash registers,
// the interface settings, the company identification, the lookup orders,
// the receipt banners): the framework's context first, so that every
// handler's context is the screen; the form, its window, the files opened
// into the screen's slots, and the screen's colours. A screen
// derives from SetupScreen and adds its own state.
#ifndef BWPS_SETUP_SETUP_SCREEN_H
#define BWPS_SETUP_SETUP_SCREEN_H

#include <cstdint>
#include <initializer_list>

#include "bwps/files.h"
#include "bwps/screen_utils.h"
#include "bwps/table.h"
#include "fx.h"
#include "lookups/standard_lookup.h"

namespace bwps::setup {

constexpr int kColourSetScreen = 2;

struct SetupScreen {
    FxContext fx;  // first: the framework hands it to the handlers
    FxForm form;
    FxWindow window;
    Table files[30];  // the files opened into the screen's slots, in their order
    uint8_t colours[COLOR_SET_SIZE];
};

// The screen a handler runs in.
template <class Screen>
Screen* ScreenOf(void* context)
{
    return static_cast<Screen*>(static_cast<SetupScreen*>(context));
}

struct SetupLayout {
    const char* name = "";  // the window's screen name
    int top = 0, left = 0, bottom = 0, right = 0;
    int keyOptions = 0, menu = 0;  // SetupStandardScreen
};

// Begins the framework's run, loads the form over the field table, opens
// the files into the screen's slots in their order, takes the screen colours
// and opens the window with the form in it. False when a step failed (the
// run ended again).
bool OpenSetupScreen(SetupScreen& screen, ScreenField* fields, std::initializer_list<FileNo> files,
                     const SetupLayout& layout);
// Closes the window and the files and ends the run.
void CloseSetupScreen(SetupScreen& screen);

// A pick list over a small setup file (the caller's open table, or the
// file opened for the list when it is closed): its columns 1 and 2 over
// key 0, no switch to other lookups, F8 and F9 bound only with a key
// handler; the caller's start text, place and size. Non-zero when a row
// was picked.
int RunSetupLookup(const Table& file, int recordLength, const char* title, lookups::Stays stays,
                   const char* search, int keepPosition, void* out, int row, int column, int height,
                   int width, FxHandler keyHandler = nullptr);

}  // namespace bwps::setup

#endif
