// Application object, identity, start and stop, help and other recorded
// calls, and the reset of all framework state.
#include "internal.hpp"

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace fx {
void resetDates();
bool driverChosen();
}  // namespace fx

namespace {

FxAppObject gApp{};

// Identity settings filled by the FxSet* calls and read back by the fx:: accessors; resetApp
// replaces the whole struct with a default one, so every string becomes empty and every number 0.
struct Identity {
    int flags = 0, pathLength = 0, mode = 0, productId = 0, interfaced = 0, productNumber = 0,
        versionFlag = 0;
    std::string title, code, shortName, key, singleUserTitle, productName, version, helpFile,
        accountingHelpFile;
    std::string companyName, heading1, heading2, dataFolder, helpFolder, screenLibrary, banner;
    void* owner = nullptr;
    // Set to 1 by FxStart and back to 0 by FxStop, so only the first FxStart after a stop looks
    // for a terminal.
    int started = 0;
    // Nesting count of FxContextBegin and FxContextEnd; only the outermost begin may start the
    // application.
    int contextDepth = 0;
    int windowState = 0;
} gId;

// Only the address of this byte is used, as a main window handle that is never null.
char gMainWindowToken = 0;
FxReportBlock gReportBlock{};

// Copies src into a fixed char array of size bytes, cut to at most size-1 characters; a null src
// gives an empty text. Example: size 4 and "abcdef" store "abc" and a terminating zero.
void copyText(char* dest, size_t size, const char* src)
{
    std::string s = src ? src : "";
    if (s.size() >= size)
        s.resize(size - 1);
    // Zeroing the whole array first leaves no bytes of a longer earlier value after the new text.
    std::memset(dest, 0, size);
    std::memcpy(dest, s.data(), s.size());
}

}  // namespace

namespace fx {
// Returns the application object, the identity and the report block to their defaults; FxReset
// calls it among the other framework resets.
void resetApp()
{
    gApp = FxAppObject{};
    gId = Identity{};
    gReportBlock = FxReportBlock{};
}
std::string dataFolder()
{
    return gId.dataFolder;
}
std::string companyName()
{
    // A company name set with FxSetCompanyName wins over the banner.
    if (!gId.companyName.empty())
        return gId.companyName;
    // With no newline in the banner, find gives npos and the whole banner is returned; with no
    // banner shown the result is empty.
    return gId.banner.substr(0, gId.banner.find('\n'));  // the banner's first line: the company
}
std::string headingLine(int line)
{
    // Every line number other than 2 reads the first heading, so 0 or 3 also give heading1.
    return line == 2 ? gId.heading2 : gId.heading1;
}
std::string appTitle()
{
    return gId.title;
}
std::string helpFolder()
{
    return gId.helpFolder;
}
std::string helpFile()
{
    return gId.helpFile;
}
}  // namespace fx

extern "C" {

FxAppObject* FxApp(void)
{
    return &gApp;
}
int FxAppFirstRun(void)
{
    return gApp.firstRun;
}
void FxAppSetUserId(const char* id)
{
    copyText(gApp.userId, sizeof gApp.userId, id);
}
void FxAppSetPassword(const char* password)
{
    copyText(gApp.password, sizeof gApp.password, password);
}
void FxAppSetParameterText(const char* text)
{
    copyText(gApp.parameterText, sizeof gApp.parameterText, text);
}
void FxAppSetCompanyText(const char* text)
{
    copyText(gApp.companyText, sizeof gApp.companyText, text);
}
void FxAppSetStationText(const char* text)
{
    copyText(gApp.stationText, sizeof gApp.stationText, text);
}
void FxAppSetFirstRun(int on)
{
    // Any nonzero value is stored as 1.
    gApp.firstRun = on ? 1 : 0;
}
const char* FxAppUserId(void)
{
    return gApp.userId;
}
const char* FxAppPassword(void)
{
    return gApp.password;
}
const char* FxAppParameterText(void)
{
    return gApp.parameterText;
}
const char* FxAppCompanyText(void)
{
    return gApp.companyText;
}
const char* FxAppStationText(void)
{
    return gApp.stationText;
}

void FxSetAppFlags(int value)
{
    gId.flags = value;
}
void FxSetPathLength(int value)
{
    gId.pathLength = value;
}
void FxSetAppMode(int value)
{
    gId.mode = value;
}
void FxSetProductId(int value)
{
    gId.productId = value;
}
void FxSetInterfaced(int on)
{
    gId.interfaced = on;
}
void FxSetProductNumber(int value)
{
    gId.productNumber = value;
}
int FxGetProductNumber(void)
{
    return gId.productNumber;
}
void FxSetAppVersionFlag(int value)
{
    gId.versionFlag = value;
}
void FxSetAppTitle(const char* text)
{
    // A null text clears the title; each string setter below turns null into an empty string the
    // same way.
    gId.title = text ? text : "";
}
// The argument is ignored; the pointer stays valid only until the title is next set.
const char* FxGetAppCaption(int)
{
    return gId.title.c_str();
}
void FxSetAppCode(const char* text)
{
    gId.code = text ? text : "";
}
void FxSetAppShortName(const char* text)
{
    gId.shortName = text ? text : "";
}
void FxSetAppKey(const char* text)
{
    gId.key = text ? text : "";
}
void FxSetSingleUserTitle(const char* text)
{
    gId.singleUserTitle = text ? text : "";
}
void FxSetProductName(const char* text)
{
    gId.productName = text ? text : "";
}
void FxSetAppVersion(const char* text)
{
    gId.version = text ? text : "";
}
void FxSetHelpFile(const char* name)
{
    gId.helpFile = name ? name : "";
}
void FxSetAccountingHelpFile(const char* name)
{
    gId.accountingHelpFile = name ? name : "";
}
void* FxAppIcon(void)
{
    return nullptr;
}
void FxSetOwnerWindow(void* window)
{
    gId.owner = window;
}
void* FxGetMainWindow(void)
{
    return &gMainWindowToken;
}
void* FxGetOwnerWindow(void)
{
    // Without an owner from FxSetOwnerWindow the main window token is returned, so the result is
    // never null.
    return gId.owner ? gId.owner : FxGetMainWindow();
}
int FxHasOwnWindow(void)
{
    return 0;
}
void* FxActiveOwner(void)
{
    return FxGetOwnerWindow();
}
void FxSetCompanyName(const char* name)
{
    gId.companyName = name ? name : "";
}

// Same line rule as headingLine: 2 writes heading2, anything else heading1.
void FxSetHeadingLine(int line, const char* text)
{
    (line == 2 ? gId.heading2 : gId.heading1) = text ? text : "";
}

void FxSetDataFolder(const char* folder)
{
    gId.dataFolder = folder ? folder : "";
}
void FxSetHelpFolder(const char* folder)
{
    gId.helpFolder = folder ? folder : "";
}
// Returns the state last passed to FxWindowStateRestore; the argument is ignored.
int FxWindowStateSave(int)
{
    return gId.windowState;
}
void FxWindowStateRestore(int state)
{
    gId.windowState = state;
}

// Only remembers the path, and always reports success with 0.
int FxLoadScreenLibrary(const char* path)
{
    gId.screenLibrary = path ? path : "";
    return 0;
}

void FxUnloadScreenLibrary(void)
{
    gId.screenLibrary.clear();
}

void FxCenterDialog(void*, void*) {}
void FxRegisterDialog(void*) {}
void FxUnregisterDialog(void*) {}

int FxBannerCreate(int, int, int, int, int, int)
{
    return 0;
}
int FxBannerColour(int, int)
{
    return 0;
}
void FxBannerClear(void)
{
    gId.banner.clear();
}

FxReportBlock* FxReportBlockGet(void)
{
    return &gReportBlock;
}

int FxBannerShow(const char* text, int)
{
    // The shown banner becomes the source of companyName while no company name is set.
    gId.banner = text ? text : "";
    fx::record("banner " + fx::quote(gId.banner));
    return 0;
}

// Kinds 513 and 257 carry the topic as a pointer to a C string, other kinds as a number. Example:
// kind 3 with topic 42 records "help 3 42".
int FxShowHelp(int kind, intptr_t topic, int flags)
{
    std::string t;
    if (kind == 513 || kind == 257)
        t = fx::quote(topic ? reinterpret_cast<const char*>(topic) : "");
    else
        t = std::to_string(static_cast<long long>(topic));
    fx::record("help " + std::to_string(kind) + " " + t);
    // On the terminal the topic is shown (the general help when the help
    // file has no such topic) unless the caller shows it; a script only
    // notes the call.
    if (fx::terminalActive() && !(flags & FX_HELP_SHOWN_BY_CALLER)) {
        std::string topicName;
        if (kind == 513 || kind == 257)
            topicName = topic ? reinterpret_cast<const char*>(topic) : "";
        else if (kind != 11 && topic)
            topicName = std::to_string(static_cast<long long>(topic));
        bool found = false;
        std::vector<std::string> lines = fx::helpTopic(topicName, found);
        // For kind 11 a topic not found falls back to the list of index titles; other kinds keep
        // whatever helpTopic returned.
        if (kind == 11 && !found)
            lines = fx::helpIndexTitles();
        // When nothing is left to show, a fixed line is shown so the text is never empty.
        if (lines.empty())
            lines.push_back("There is no help for this screen.");
        fx::terminalShowText(kind == 11 ? "Help index" : "Help", lines);
        fx::terminalRedraw();
    }
    return 0;
}

void FxBeep(void)
{
    fx::record("beep");
    fx::terminalBeep();
}

int FxStart(void)
{
    if (!gId.started) {
        gId.started = 1;
        // The terminal driver is taken only when no driver was chosen, no terminal runs yet, and
        // both standard input and output are terminals; a run with piped input or output keeps the
        // driver it has.
        if (!fx::driverChosen() && !fx::terminalActive() && isatty(STDIN_FILENO) &&
            isatty(STDOUT_FILENO))
            FxUseTerminalDriver();
    }
    return 0;
}

int FxStop(void)
{
    // Clearing started lets the next FxStart test for a terminal again.
    fx::terminalShutdown();
    gId.started = 0;
    return 0;
}

int FxContextBegin(intptr_t, intptr_t, intptr_t)
{
    // The post-increment compares the depth before this call, so only the outermost begin (depth
    // 0) can call FxStart, and only when not already started.
    if (gId.contextDepth++ == 0 && !gId.started)
        FxStart();
    return 0;
}

int FxContextEnd(void)
{
    // Extra ends at depth 0 are ignored, so the depth never goes below 0.
    if (gId.contextDepth > 0)
        --gId.contextDepth;
    return 0;
}

void FxReset(void)
{
    FxUseScriptDriver();  // a reset process (a test) never switches to the terminal by itself
    FxCatchStopSignals(0);
    fx::resetListViews();
    fx::resetScreens();
    fx::resetWindowPositions();
    fx::resetResources();
    // resetApp clears started and contextDepth, so the next FxContextBegin starts the application
    // again.
    fx::resetApp();
    fx::resetFiles();
    fx::resetScript();
    fx::resetDates();
}

}  // extern "C"
