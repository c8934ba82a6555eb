// Option words, secrets and core files of the command line.
#include "host/options.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace host {

namespace {

// Options that take no value.
constexpr const char* kFlags[] = {"--help", "--version",     "--update",
                                  "--void", "--swipe-first", "--restore-other-company"};

// Options whose value is more than one word.
int ValueWords(const std::string& option)
{
    // "--range" takes three value words (as in "--range A B C"); every other option that is not a
    // flag takes one.
    return option == "--range" ? 3 : 1;
}

bool IsFlag(const std::string& option)
{
    for (const char* flag : kFlags)
        if (option == flag)
            return true;
    return false;
}

}  // namespace

// Walks argv once. Words pass through as they are unless they are long options before "--":
// "--range=A B C" becomes "--range", "A", then the next two words, "B" and "C".
std::vector<std::string> OptionWords(int argc, char** argv, std::string& error)
{
    std::vector<std::string> words;
    bool ended = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t equals = arg.find('=');
        // argv[0], single-dash words and every word after "--" are copied unchanged, so "-h" or a
        // folder named "--x" after "--" is never split.
        if (i == 0 || ended || arg.rfind("--", 0) != 0) {
            words.push_back(arg);
            continue;
        }
        if (arg == kEndOfOptions) {
            words.push_back(arg);
            ended = true;
            continue;
        }
        // With no "=", a non-flag option takes its value words from the following arguments; when
        // argv runs out, fewer are taken and no error is set.
        if (equals == std::string::npos) {
            words.push_back(arg);
            // its value words are taken as they are, whatever they look like
            if (!IsFlag(arg))
                for (int k = 0; k < ValueWords(arg) && i + 1 < argc; ++k)
                    words.push_back(argv[++i]);
            continue;
        }
        const std::string name = arg.substr(0, equals);
        // A flag with "=" empties the whole result, and main reports `error` with no other words.
        if (IsFlag(name)) {
            error = "option " + name + " takes no value";
            return {};
        }
        words.push_back(name);
        words.push_back(arg.substr(equals + 1));
        // k starts at 1 because the text after "=" is already the first value word.
        for (int k = 1; k < ValueWords(name) && i + 1 < argc; ++k)
            words.push_back(argv[++i]);
    }
    return words;
}

// The trailing null mirrors argv's terminator; each pointer goes into a string's own buffer, so
// resizing or reassigning any word invalidates it.
std::vector<char*> ArgumentPointers(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (std::string& w : words)
        pointers.push_back(w.data());
    pointers.push_back(nullptr);
    return pointers;
}

bool InputIsTerminal()
{
    return isatty(STDIN_FILENO) != 0;
}

bool PromptSecret(const std::string& prompt, std::string& secret)
{
    if (!InputIsTerminal())
        return false;
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    termios before{};
    // If the terminal's attributes cannot be read, the secret is still read, but with echo left
    // on.
    const bool quiet = tcgetattr(STDIN_FILENO, &before) == 0;
    if (quiet) {
        termios silent = before;
        silent.c_lflag &= static_cast<tcflag_t>(~ECHO);
        // ECHONL still echoes the Enter key, so whatever is printed next starts on its own line.
        silent.c_lflag |= ECHONL;
        // TCSAFLUSH drops any input typed before the prompt, so it is not taken as the secret.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    secret.clear();
    int ch;
    while ((ch = std::fgetc(stdin)) != EOF && ch != '\n')
        secret += static_cast<char>(ch);
    if (quiet)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    if (!secret.empty() && secret.back() == '\r')
        secret.pop_back();
    return true;
}

bool ReadSecretFile(const std::string& path, const std::string& prompt, std::string& secret,
                    std::string& why)
{
    if (path == "-") {
        if (PromptSecret(prompt, secret))
            return true;
        // When input is not a terminal, its first line is read; ended or empty input gives an
        // empty secret and true, and only a read error fails.
        if (!std::getline(std::cin, secret) && std::cin.bad()) {
            why = "standard input cannot be read";
            return false;
        }
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            why = path + " cannot be read (" + std::strerror(errno) + ")";
            return false;
        }
        std::getline(in, secret);
    }
    if (!secret.empty() && secret.back() == '\r')
        secret.pop_back();
    return true;
}

namespace {

// The secrets taken from the environment as the run began, until asked for.
std::vector<std::pair<std::string, std::string>>& Taken()
{
    // The vector is allocated on the heap and never freed, so no destructor runs on it at exit.
    static auto* taken = new std::vector<std::pair<std::string, std::string>>;
    return *taken;
}

bool TakeFromEnvironment(const char* name, std::string& value)
{
    const char* text = std::getenv(name);
    if (text == nullptr)
        return false;
    value = text;
    // unsetenv drops the pointers from the list, not the bytes they point
    // to: the process's first environment (what /proc/PID/environ shows)
    // would keep the secret for the whole run. Each "NAME=value" is blanked
    // in place once it is out of the list.
    const std::size_t length = std::strlen(name);
    // The entries are gathered before unsetenv, which takes them out of environ. The '=' check
    // keeps a longer name that starts with `name` from matching.
    std::vector<char*> entries;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if (std::strncmp(*e, name, length) == 0 && (*e)[length] == '=')
            entries.push_back(*e);
    ::unsetenv(name);
    for (char* entry : entries)
        ::explicit_bzero(entry, std::strlen(entry));
    return true;
}

}  // namespace

void TakeSecretsFromEnvironment()
{
    for (const char* name : kSecretVariables) {
        std::string value;
        if (TakeFromEnvironment(name, value))
            Taken().emplace_back(name, std::move(value));
    }
}

// A value taken at start is handed out once and then erased. A name not taken then is read from
// the environment now, so asking again returns false.
bool TakeEnvironment(const char* name, std::string& value)
{
    auto& taken = Taken();
    for (auto it = taken.begin(); it != taken.end(); ++it)
        if (it->first == name) {
            value = std::move(it->second);
            taken.erase(it);
            return true;
        }
    return TakeFromEnvironment(name, value);
}

void NoCoreFiles()
{
    // Both the soft and the hard core limit are 0, so an unprivileged process cannot raise the
    // limit again; the dumpable flag is cleared as well.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace host
