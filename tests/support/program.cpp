/*
 * Runs the built host program bwpos from tests and prepares its program folders. ShellQuote makes
 * arguments safe for bash, and Collect reads a popen'd command's output and turns its wait status
 * into an exit code; RunBwpos and RunShell build on them. SignalBwposOnceReady forks and execs
 * instead, so that it can stop, poll and signal the child. InstallProgramFolder copies the host,
 * libraries and named extras with the base folder, and InstallWithNewCompany adds a create-company
 * run.
 */
#include "tests/support/program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/folders.h"

namespace fs = std::filesystem;

namespace bwpstest {

std::string ShellQuote(const std::string& text)
{
    std::string q = "'";
    for (char c : text) {
        // Each quote closes the quoting, adds an escaped quote and reopens it: it's becomes
        // 'it'\''s'.
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string CsvRowAfterCode(const std::string& text, const std::string& code)
{
    // Matching the closing quote and comma keeps code A1 from matching a row of A10.
    const std::size_t at = text.find("\"" + code + "\",");
    if (at == std::string::npos)
        return "(missing)";
    // The result starts at the comma: the row "A1",5,x gives ",5,x".
    const std::size_t from = text.find(',', at);
    return text.substr(from, text.find('\n', from) - from);
}

void InstallProgramFolder(const std::string& program, std::initializer_list<const char*> extras)
{
    fs::create_directories(program);
    const fs::path shipped = BuildProgramFolder();
    for (const auto& entry : fs::directory_iterator(shipped)) {
        const std::string name = entry.path().filename().string();
        // A name that holds ".so" anywhere counts, so versioned libraries such as libx.so.1 are
        // copied too.
        bool wanted = name == "bwpos" || name.find(".so") != std::string::npos;
        for (const char* extra : extras)
            wanted = wanted || name == extra;
        if (wanted)
            fs::copy(entry.path(), program + "/" + name,
                     fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks);
    }
    CopyBaseFolder(program);
    std::error_code ec;
    // The company list BPOSCID.DB is removed so that the folder starts with no companies.
    fs::remove(program + "/RAZAVUR/BPOSCID.DB", ec);
    fs::create_directories(program + "/ROVAZERI");
}

namespace {

// What a command of the shell wrote to its standard output, and its status
// (128 + the signal when one ended it).
ProgramRun Collect(const std::string& command)
{
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> chunk;
    std::size_t n = 0;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        run.out.append(chunk.data(), n);
    const int raw = pclose(pipe);
    // A run ended by signal 9 reports 137.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return run;
}

}  // namespace

ProgramRun RunShell(const std::string& line)
{
    return Collect("bash -c " + ShellQuote(line) + " 2>&1");
}

int SignalBwposOnceReady(const std::string& program, const std::vector<std::string>& args,
                         const std::string& log, const std::function<bool()>& ready, int signal,
                         int longestMs)
{
    const std::string bwpos = program + "/bwpos";
    std::vector<const char*> argv{bwpos.c_str()};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const std::string out = log.empty() ? std::string("/dev/null") : log;
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // In the child, standard input comes from /dev/null and output and error go to the
        // truncated log; it exits 126 if a redirection fails and 127 if exec fails.
        const int in = ::open("/dev/null", O_RDONLY);
        const int written = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || written < 0 || ::dup2(in, STDIN_FILENO) < 0 ||
            ::dup2(written, STDOUT_FILENO) < 0 || ::dup2(written, STDERR_FILENO) < 0)
            ::_exit(126);
        ::execv(bwpos.c_str(), const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    int status = 0;
    // The slice doubles from 1 ms up to longestMs: with longestMs 50 the pauses are 1, 2, 4, 8,
    // 16, 32, then 50 each time.
    for (int slice = 1;; slice = std::min(2 * slice, longestMs)) {
        ::kill(pid, SIGSTOP);
        if (::waitpid(pid, &status, WUNTRACED) == pid && !WIFSTOPPED(status))
            return -1;
        if (ready())
            break;
        ::kill(pid, SIGCONT);
        std::this_thread::sleep_for(std::chrono::milliseconds(slice));
    }
    ::kill(pid, signal);
    ::kill(pid, SIGCONT);
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return status;
}

ProgramRun RunBwpos(const std::string& program, const std::vector<std::string>& args,
                    const std::string& workFolder)
{
    std::string command = ShellQuote(program + "/bwpos");
    if (!workFolder.empty())
        command = "cd " + ShellQuote(workFolder) + " && " + command;
    for (const std::string& a : args)
        command += " " + ShellQuote(a);
    ProgramRun run = Collect(command + " </dev/null 2>&1");
    // a screen the program opened headless is checked where it stands
    for (size_t at = run.out.find("layout problem "); at != std::string::npos;
         at = run.out.find("layout problem ", at + 1))
        ADD_FAILURE() << run.out.substr(at, run.out.find('\n', at) - at);
    return run;
}

ProgramRun InstallWithNewCompany(const std::string& program, const std::string& company)
{
    InstallProgramFolder(program);
    return RunBwpos(program, {"create-company", company, "Shop"});
}

int32_t Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts years from 1900 and tm_mon starts at 0, hence the added 1900 and 1.
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

}  // namespace bwpstest
