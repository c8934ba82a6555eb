// The form tools of the program folder: the form compiler `fmtp` (started
// and left to run) and the layout tool `mkfmtdf` (waited for), and the
// temporary compiled layout that a print job hands to the report engine.
//
// A tool is started with posix_spawn and an argument list: no shell ever
// sees a name or a folder, an empty format name stays an empty argument and
// a folder with blanks stays one argument. The form compiler is started
// from a short-lived child that is reaped at once, so the compiler belongs
// to the system's reaper and never stays a zombie of this process.
#include <bwps/message_names.h>
#include "bwps/custom_forms.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bwps/catalogue.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/screens.h"
#include "fx.h"
#include "report_engine.h"
#include "reports/forms_internal.h"
#include "reports/writer/form_layout.h"
#include "text_encoding.h"

extern char** environ;

namespace {

std::string Joined(const char* folder, const std::string& name)
{
    std::string path = folder != nullptr ? folder : "";
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + name;
}

bool IsProgram(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<char*> Argv(std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

void SpawnFailed()
{
    FxMessageBox(nullptr, " Error in spawning exe.", nullptr, FX_MB_ICONERROR, 0);
}

// The standard files of a tool: input from /dev/null, output and errors
// to `out` (an open descriptor), so that nothing a tool writes lands on the
// screen under the framework's windows.
class ToolFiles {
public:
    explicit ToolFiles(int out)
    {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_adddup2(&actions_, out, 1);
        ::posix_spawn_file_actions_adddup2(&actions_, out, 2);
    }
    ~ToolFiles() { ::posix_spawn_file_actions_destroy(&actions_); }
    ToolFiles(const ToolFiles&) = delete;
    ToolFiles& operator=(const ToolFiles&) = delete;
    const posix_spawn_file_actions_t* Get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
};

// Starts the program and leaves it running: a child starts it and exits at
// once with 0 when the start worked (reaped here), so nothing is left to
// reap later. What the program writes goes to /dev/null: it runs on after
// the screens it would write over.
bool StartDetached(std::vector<std::string> arguments)
{
    std::vector<char*> argv = Argv(arguments);
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet < 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(quiet);
        return false;
    }
    if (child == 0) {
        ToolFiles files(quiet);
        pid_t tool = 0;
        const int started =
            ::posix_spawn(&tool, argv[0], files.Get(), nullptr, argv.data(), environ);
        ::_exit(started == 0 ? 0 : 1);
    }
    ::close(quiet);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs the program and waits for it: its exit status, -1 when it could not
// be started, -2 when it ended by a signal. What it wrote (its reasons) is
// kept in `said`.
int RunAndWait(std::vector<std::string> arguments, std::string& said)
{
    said.clear();
    std::vector<char*> argv = Argv(arguments);
    int pipeEnds[2] = {-1, -1};
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return -1;
    pid_t tool = 0;
    int started = 0;
    {
        ToolFiles files(pipeEnds[1]);
        started = ::posix_spawn(&tool, argv[0], files.Get(), nullptr, argv.data(), environ);
    }
    ::close(pipeEnds[1]);
    if (started != 0) {
        ::close(pipeEnds[0]);
        return -1;
    }
    // read to the end before waiting: a tool that writes much never waits
    // on a full pipe
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n > 0)
            said.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(tool, &status, 0) < 0)
        if (errno != EINTR)
            return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// The tool did not finish: the message, then the first lines the tool
// wrote (the file and the place of a bad tag).
void ShowToolFailed(const std::string& said)
{
    constexpr int kToolLines = 3;
    std::string text;
    int shown = 0;
    for (size_t start = 0; start < said.size() && shown < kToolLines;) {
        size_t end = said.find('\n', start);
        if (end == std::string::npos)
            end = said.size();
        const std::string line = bwps::text::Trim(said.substr(start, end - start));
        if (!line.empty()) {
            // the tool writes file names as the filesystem has them (UTF-8)
            text += (shown++ ? "\n" : "") + bwps::encoding::StoredShown(line);
        }
        start = end + 1;
    }
    ShowMessageWithLines(bwps::msg::kFormToolFailed, MESSAGE_DEFAULT_CONTEXT, text.c_str());
}

std::string PrinterOf(const TagRepInfo* report)
{
    if (report == nullptr)
        return std::string();
    const auto* setup = reinterpret_cast<const EngSetup*>(report->engineSetup);
    return std::string(setup->printer, strnlen(setup->printer, sizeof setup->printer));
}

// A new empty file of the data-files folder named by the compiler's name
// and the clock, with the extension ".LZR"; "" when none could be made.
std::string MakeTempLayout()
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        char name[64];
        std::snprintf(
            name, sizeof name, "%s%llx.LZR", FORM_COMPILER_PROGRAM,
            static_cast<unsigned long long>(ticks) + static_cast<unsigned long long>(attempt));
        const std::string path = Joined(GetFilesPath(), name);
        const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return std::string();
    }
    return std::string();
}

}  // namespace

namespace bwps::forms {

void ResetFormTools()
{
    bwps::writer::RemoveTemporaryLayout();
}

}  // namespace bwps::forms

extern "C" {

BWPS_EXPORT int RunFormCompiler(TagRepInfo* report, int mode, const char* formatName)
{
    const std::string program = Joined(GetProgramPath(), FORM_COMPILER_PROGRAM);
    if (!IsProgram(program)) {
        ShowMessage(bwps::msg::kFormToolMissing, MESSAGE_DEFAULT_CONTEXT);
        return 0;
    }
    std::string base = formatName != nullptr ? bwps::text::Trim(formatName) : std::string();
    base = base.substr(0, base.find('.'));
    char port[64] = {};
    GetPrinterPortName(PrinterOf(report).c_str(), port);
    std::vector<std::string> arguments = {
        program, "/ID=BRAMLOW", GetFilesPath() != nullptr ? GetFilesPath() : "",
        base,    port,          std::to_string(mode)};
    std::string text;
    for (const std::string& a : arguments)
        text += (text.empty() ? "" : " ") + a;
    FxTranscriptNote(("form tool " + text).c_str());
    if (!StartDetached(arguments)) {
        SpawnFailed();
        return 0;
    }
    return 1;
}

BWPS_EXPORT int RunFormCompilerMode0(TagRepInfo* report, const char* formatName)
{
    return RunFormCompiler(report, 0, formatName);
}

BWPS_EXPORT int RunFormCompilerMode2(TagRepInfo* report, const char* formatName)
{
    return RunFormCompiler(report, 2, formatName);
}

BWPS_EXPORT int FormCompilerReady(void)
{
    return 1;
}

BWPS_EXPORT int RunLayoutDefinitionTool(const char* source, const char* target, const char* printer)
{
    const std::string program = Joined(GetProgramPath(), FORM_LAYOUT_PROGRAM);
    if (!IsProgram(program)) {
        ShowMessage(bwps::msg::kFormToolMissing, MESSAGE_DEFAULT_CONTEXT);
        return 0;
    }
    std::vector<std::string> arguments = {program, source != nullptr ? source : "",
                                          target != nullptr ? target : "",
                                          printer != nullptr ? printer : ""};
    std::string text;
    for (const std::string& a : arguments)
        text += (text.empty() ? "\"" : ",\"") + a + "\"";
    FxTranscriptNote(("form tool " + text).c_str());
    std::string said;
    const int status = RunAndWait(arguments, said);
    if (status == -1) {
        SpawnFailed();
        return 0;
    }
    if (status != 0) {
        ShowToolFailed(said);
        return 0;
    }
    return 1;
}

BWPS_EXPORT int PrepareFormPrintFiles(TagRepInfo* report, const char* formatFile)
{
    bwps::forms::ResetFormTools();
    const std::string layout = MakeTempLayout();
    bwps::writer::KeepTemporaryLayout(layout);
    int made = 0;
    if (!layout.empty() && formatFile != nullptr) {
        std::string name = bwps::text::Trim(formatFile);
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos && name.find('/', dot) == std::string::npos)
            name.erase(dot);
        const std::string source = Joined(GetFilesPath(), name + ".TXT");
        made = RunLayoutDefinitionTool(source.c_str(), layout.c_str(), PrinterOf(report).c_str());
    }
    if (report != nullptr)
        ReportEngineSetFormFile(report, layout.c_str());
    return made;
}

BWPS_EXPORT int RemoveFormTempFile(void)
{
    bwps::forms::ResetFormTools();
    return 0;
}

}  // extern "C"

namespace bwps::service {
extern "C" int FormatToolsReady(int, int)
{
    return 1;
}
}  // namespace bwps::service
