// Two window utilities of the printing side: lines of a form's window drawn
// again, and a prompt that waits for Enter.
#include "bwps/report_services.h"
#include "fx.h"

extern "C" {

BWPS_EXPORT void RedrawWindowLines(FxForm* form, int first, int last)
{
    if (form == nullptr)
        return;
    for (int line = first; line <= last; ++line)
        if (FxFormText(form, line, 0, -1, "", 0) != 0)
            return;
}

BWPS_EXPORT void WaitForEnterKey(FxWindow* window, const char* prompt)
{
    FxWindowPrompt(window, prompt != nullptr ? prompt : "");
    // No key at all means the input is gone: nothing more can come.
    for (int key = FxGetKey(1); key != FX_KEY_ENTER && key != 0; key = FxGetKey(1)) {
    }
}

}  // extern "C"
