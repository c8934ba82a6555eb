/*
 * Opens and closes the shared frame of a setup screen, and runs a pick list over a small setup
 * file. OpenSetupScreen begins the framework run and loads the form. It then opens each listed
 * file into the next slot of the screen's table array, takes the colours and builds the window
 * with the form attached. CloseSetupScreen undoes these steps in reverse. RunSetupLookup copies
 * its arguments into a lookup settings block and a call block, and hands both to the standard
 * lookup.
 */
#include "setup/setup_screen.h"

#include "bwps/catalogue.h"

namespace bwps::setup {

bool OpenSetupScreen(SetupScreen& s, ScreenField* fields, std::initializer_list<FileNo> files,
                     const SetupLayout& layout)
{
    FxAppBegin(&s.fx);
    // A failed load ends the run begun just above, so the caller gets false with nothing left
    // running.
    if (!FxFormLoad(&s.form, fields, 1)) {
        FxAppEnd(&s.fx);
        return false;
    }
    int slot = 0;
    for (FileNo file : files) {
        // Slots fill in list order, so the first file listed lands in files[0], the second in
        // files[1], and so on.
        const Status opened = s.files[slot++].Open(file);
        if (!opened.Ok()) {
            opened.Report();
            // After a failure every slot is closed, not only those opened so far, and then the run
            // is ended.
            for (Table& open : s.files)
                open.Close();
            FxAppEnd(&s.fx);
            return false;
        }
    }
    SetColorSet(s.colours, kColourSetScreen);
    FxWindowCreate(&s.window, layout.top, layout.left, layout.bottom, layout.right, 1, 1, ' ',
                   nullptr);
    FxWindowSetName(&s.window, layout.name);
    SetupStandardScreen(&s.form, layout.keyOptions, layout.menu);
    FxWindowAttachForm(&s.window, &s.form, 0);
    return true;
}

void CloseSetupScreen(SetupScreen& s)
{
    FxWindowClose(&s.window, 1);
    for (Table& file : s.files)
        file.Close();
    FxAppEnd(&s.fx);
}

int RunSetupLookup(const Table& file, int recordLength, const char* title, lookups::Stays stays,
                   const char* search, int keepPosition, void* out, int row, int column, int height,
                   int width, FxHandler keyHandler)
{
    lookups::Settings settings;
    settings.file = file.File();
    settings.recordLength = recordLength;
    settings.titleText = title;
    settings.columns = {1, 2};
    settings.key = 0;
    settings.libraryReaders = true;
    // F8 and F9 are kept, through the handler, only when a key handler is passed; otherwise they
    // are removed from the list.
    settings.f8f9 = keyHandler != nullptr ? lookups::Keys::Handler : lookups::Keys::Removed;
    settings.shiftF9 = lookups::Switch::Removed;
    settings.stays = stays;
    lookups::Call call;
    call.startText = search;
    call.restore = keepPosition;
    call.handle = file.Handle();
    call.record = out;
    // Place and size are narrowed to 16 bits for the call block.
    call.row = static_cast<uint16_t>(row);
    call.column = static_cast<uint16_t>(column);
    call.height = static_cast<uint16_t>(height);
    call.width = static_cast<uint16_t>(width);
    call.keyHandler = keyHandler;
    return lookups::RunStandard(settings, call);
}

}  // namespace bwps::setup
