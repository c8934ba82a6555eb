#include "tests/support/program.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/folders.h"

namespace fs = std::filesystem;

namespace bwpstest {

std::string ShellQuote(const std::string& text)
{
    std::string q = "'";
    for (char c : text) {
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
    const std::size_t at = text.find("\"" + code + "\",");
    if (at == std::string::npos)
        return "(missing)";
    const std::size_t from = text.find(',', at);
    return text.substr(from, text.find('\n', from) - from);
}

void InstallProgramFolder(const std::string& program, std::initializer_list<const char*> extras)
{
    fs::create_directories(program);
    const fs::path shipped = BuildProgramFolder();
    for (const auto& entry : fs::directory_iterator(shipped)) {
        const std::string name = entry.path().filename().string();
        bool wanted = name == "bwpos" || name.find(".so") != std::string::npos;
        for (const char* extra : extras)
            wanted = wanted || name == extra;
        if (wanted)
            fs::copy(entry.path(), program + "/" + name,
                     fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks);
    }
    CopyBaseFolder(program);
    std::error_code ec;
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
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return run;
}

}  // namespace

ProgramRun RunShell(const std::string& line)
{
    return Collect("bash -c " + ShellQuote(line) + " 2>&1");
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
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

}  // namespace bwpstest
