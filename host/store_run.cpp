/*
 * Runs a program as a child process and measures the run: its output, wall and processor time,
 * time to its first output, the longest pause between outputs with the line printed before that
 * pause, and peak memory. MakeStoreCompany uses this runner to create a company with the program,
 * then writes the sample store and a store's day into it through the file paths that CompanyFiles
 * builds. The company can then be posted in one of two ways. PostWithProgram runs the program on a
 * script. PostInProcess points the session's folders at the program and company and drives the
 * posting screen with the same keys inside this process.
 */
#include "host/store_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "bwps/catalogue.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "bwps/settings.h"
#include "fx.h"

namespace host {

namespace {

// The steady clock is used so that differences are intervals that are unaffected by changes to the
// wall clock.
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The text's last line that holds something ("" when none).
std::string LastLine(const std::string& text)
{
    // Trailing newlines are skipped first, so "a\nb\n\n" has its end at index 2 and its newline at
    // index 1, and the result is "b".
    const std::size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos)
        return std::string();
    const std::size_t newline = text.find_last_of('\n', end);
    const std::size_t from = newline == std::string::npos ? 0 : newline + 1;
    return text.substr(from, end + 1 - from);
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& folder)
{
    ProgramRun run;
    int ends[2];
    if (pipe(ends) != 0) {
        run.output = "no pipe";
        return run;
    }
    // The argv pointers point into words, which stays alive until execv in the child; argv[0] is
    // the program's path.
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const double began = Now();
    const pid_t child = fork();
    // In the child, stdout and stderr both go into the pipe and stdin reads /dev/null, so the
    // program cannot wait for input. The exit code is 126 when the folder cannot be entered and
    // 127 when execv fails.
    if (child == 0) {
        dup2(ends[1], 1);
        dup2(ends[1], 2);
        close(ends[0]);
        close(ends[1]);
        const int none = open("/dev/null", O_RDONLY);
        dup2(none, 0);
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent closes its copy of the write end so that read returns 0 once the child's copies
    // close; otherwise the loop never ends.
    close(ends[1]);
    if (child < 0) {
        close(ends[0]);
        run.output = "no child process";
        return run;
    }
    // The time since the last byte written, and the line written last.
    double last = began;
    const auto silence = [&](double now) {
        if (now - last > run.longestSilence) {
            run.longestSilence = now - last;
            run.silentAfter = LastLine(run.output);
        }
        last = now;
    };
    char chunk[65536];
    // The loop reads until end of file or an error; when nothing is printed, firstOutput keeps its
    // initial value.
    for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) {
        const double now = Now();
        if (run.firstOutput < 0)
            run.firstOutput = now - began;
        silence(now);
        run.output.append(chunk, static_cast<std::size_t>(n));
    }
    close(ends[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    // This last gap, from the final output to the child's exit, also counts as a pause.
    silence(Now());
    run.seconds = Now() - began;
    // A run ended by a signal reports 128 plus the signal number, so a SIGKILL (9) gives 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // User and system time of the child, from the rusage that wait4 fills.
    run.processor = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakKilobytes = usage.ru_maxrss;
    return run;
}

FilePath CompanyFiles(const std::string& company)
{
    return [company](bwps::FileNo file) { return company + "/" + GetDataFileName(bwps::No(file)); };
}

bool MakeStoreCompany(const std::string& bwpos, const std::string& company, int32_t day,
                      const StoreDay& size, std::string& error,
                      const std::vector<std::string>& options)
{
    // parent keeps its trailing slash and is empty when company has no slash, in which case the
    // run starts in "."; the company's name passed is its last path component cut to 18
    // characters.
    const std::string parent = company.substr(0, company.find_last_of('/') + 1);
    std::vector<std::string> args = {"create-company", company,
                                     company.substr(company.find_last_of('/') + 1).substr(0, 18)};
    args.insert(args.end(), options.begin(), options.end());
    const ProgramRun made = RunProgram(bwpos, args, parent.empty() ? "." : parent);
    if (made.status != 0) {
        error = "the company cannot be created: " + made.output;
        return false;
    }
    // The store's records are written only after the company exists; AddStoreDay needs the sample
    // store's tax code, service and billing code, so AddSampleStore must come first.
    const FilePath path = CompanyFiles(company);
    return AddSampleStore(path, company, day, error) &&
           AddStoreDay(path, company, day, size, error);
}

ProgramRun PostWithProgram(const std::string& bwpos, const std::string& company,
                           const std::string& work)
{
    // The script presses F10 and answers Continue, and the run signs in with an empty user and
    // password.
    const std::string script = work + "/post.txt";
    std::ofstream(script) << "key F10\nanswer Continue\n";
    return RunProgram(
        bwpos, {"--company", company, "--user", "", "--password", "", "--script", script, "206"},
        work);
}

int PostInProcess(const std::string& program, const std::string& company)
{
    // The base and dictionary folders are subfolders of the program folder, set in the session
    // block and passed to SetFolders alike.
    FxUseScriptDriver();
    SessionBlock* session = GetSessionPaths();
    std::snprintf(session->ProgramPath, sizeof session->ProgramPath, "%s", program.c_str());
    std::snprintf(session->BasePath, sizeof session->BasePath, "%s/RAZAVUR", program.c_str());
    std::snprintf(session->DictionaryPath, sizeof session->DictionaryPath, "%s/ROVAZERI",
                  program.c_str());
    std::snprintf(session->DataPath, sizeof session->DataPath, "%s", company.c_str());
    SetFolders(program.c_str(), company.c_str(), (program + "/RAZAVUR").c_str());
    // The function returns 0 without posting when the interface record cannot be loaded or the
    // posting screen is absent; the script is loaded only after these checks pass.
    if (LoadSysInterfaceRecord() == 0 || ShowPosPostScreen == nullptr)
        return 0;
    FxScriptLoad("key F10\nanswer Continue\n");
    return ShowPosPostScreen();
}

}  // namespace host
