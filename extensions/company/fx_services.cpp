// The calls of the company jobs into the screen framework.
#include "extensions/company/screens.h"
#include "extensions/company/services.h"
#include "extensions/company/session_steps.h"

#include "bwps/screens.h"
#include "bwps/session.h"
#include "fx.h"

#include <cstring>
#include <string>

namespace bwps1 {

void ShowTextMessage(const char* text)
{
    // The box belongs to the framework's owner window and carries the application caption with an
    // OK button only; what the box returns is not used.
    FxMessageBox(FxGetOwnerWindow(), text, FxGetAppCaption(0), FX_MB_OK, 0);
}

bool AskYesNoText(const char* text)
{
    // True only when the box returns the Yes button; any other result counts as No.
    return FxMessageBox(FxGetOwnerWindow(), text, FxGetAppCaption(0),
                        FX_MB_YESNO | FX_MB_ICONQUESTION, 0) == FX_ID_YES;
}

void ScreenNotInThisBuild(const char* screen)
{
    // The screen's name starts the text, for example "Payroll is not available in this build."
    const std::string text = std::string(screen) + " is not available in this build.";
    FxShowText(text.c_str());
    // The session's exit code is set after the text is shown, so the caller can tell why the
    // screen did not run.
    ExitCode() = ExitNotInThisBuild;
}

int32_t Today()
{
    return FxToday();
}
int CurrentYear()
{
    return FxYearOfDate(FxToday());
}

void SetSessionDatesToToday()
{
    // The framework's day is refreshed first so the system date read next is current; the program
    // date is then set to match it, both in the session and in the framework.
    FxTodayRefresh();
    SessionBlock* s = Session();
    s->SystemDate = FxSystemDate();
    s->ProgramDate = s->SystemDate;
    FxSetProgramDate(s->ProgramDate);
}

// The handle stays zero when the status window could not be opened, and the destructor then closes
// nothing.
StatusWindow::StatusWindow(const char* name)
    : handle_(reinterpret_cast<intptr_t>(FxStatusOpen(name, 0)))
{
}

StatusWindow::~StatusWindow()
{
    if (handle_)
        FxStatusClose(reinterpret_cast<FxStatus*>(handle_));
}

FrameworkContext::FrameworkContext(int x, int y, int z)
{
    // The framework context is begun here and ended in the destructor, so each host entry gets one
    // matched pair.
    FxContextBegin(x, y, z);
}
FrameworkContext::~FrameworkContext()
{
    FxContextEnd();
}

const char* CommandParamText()
{
    return FxAppParameterText();
}

void HandDataFolderToFramework()
{
    FxSetDataFolder(DataPath());
}

bool HostGaveCompany()
{
    // Any one of three signs is enough: company text from the host, a session data folder already
    // set, or a first-run flag.
    return !FxIsEmpty(FxAppCompanyText()) || DataPath()[0] != 0 || FxAppFirstRun() != 0;
}

void SetStatusWindowQuietFlag(int flag)
{
    // The service may not be present, so it is called only when its pointer is set.
    if (bwps::service::SetStatusWindowQuiet)
        bwps::service::SetStatusWindowQuiet(flag);
}

}  // namespace bwps1
