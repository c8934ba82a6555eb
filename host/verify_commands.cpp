// bwpos verify-gl DIR, bwpos verify-checks DIR
#include "host/commands.h"
#include "host/host_framework.h"
#include "host/options.h"
#include "host/subcommand.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace host {

namespace {

// Shown by --help and answered by VerificationUsage.
const char* const kVerifyUsage =
    "usage: bwpos verify-gl DIR               check and repair the online general\n"
    "                                         ledger\n"
    "       bwpos verify-checks DIR           check and repair the online check\n"
    "                                         register\n";

// The text of the last message the run showed, as its transcript keeps it
// (message "TEXT" [buttons] -> answer); "" when it showed none.
std::string LastMessage(const std::string& transcript)
{
    // The last "\nmessage \"" starts the text 10 characters on; with none, a transcript that
    // begins with "message \"" starts at 9, else the answer is "".
    const size_t at = transcript.rfind("\nmessage \"");
    const size_t from = at == std::string::npos
                            ? (transcript.rfind("message \"", 0) == 0 ? 9 : std::string::npos)
                            : at + 10;
    std::string text;
    // Copies up to the closing quote; \n, \r and \t become spaces and any other escaped character
    // is kept, so `message "a\"b"` gives a"b.
    for (size_t i = from; from != std::string::npos && i < transcript.size(); ++i) {
        char ch = transcript[i];
        if (ch == '"')
            break;
        if (ch == '\\' && i + 1 < transcript.size()) {
            ch = transcript[++i];
            if (ch == 'n' || ch == 'r' || ch == 't')
                ch = ' ';
        }
        text += ch;
    }
    return text;
}

}  // namespace

const char* VerificationUsage()
{
    return kVerifyUsage;
}

// verify-gl DIR, verify-checks DIR: the library's verification run over the
// company (a session of its own), then what the screens showed and the log.
int RunVerification(int argc, char** argv)
{
    // argv[1] is the subcommand word itself and picks the ledger or the check register.
    const std::string word = argv[1];
    const bool ledger = word == "verify-gl";
    if (argc >= 3 && (std::strcmp(argv[2], "--help") == 0 || std::strcmp(argv[2], "-h") == 0))
        return PrintUsage(kVerifyUsage);
    const bool ended = argc >= 3 && std::strcmp(argv[2], kEndOfOptions) == 0;
    if (ended) {
        // the folder after "--" is taken whatever it looks like
        argv[2] = argv[1];
        ++argv;
        --argc;
    }
    // Without "--", a DIR beginning with "--" is refused as an option.
    if (argc != 3 || (!ended && std::strncmp(argv[2], "--", 2) == 0))
        return UsageError(word + " takes one company folder DIR", word.c_str());
    Host h;
    if (int status = h.Load())
        return status;
    std::string company;
    // Only a company of the current data set is verified; an earlier release is refused.
    if (int status = OpenableCompany(h, argv[2], false, company))
        return status;

    using Run = int (*)(const char*, const char*);
    const char* entry = ledger ? "BWPSVerifyOnlineGenLedger" : "BWPSVerifyOnlineCheckRegister";
    const auto run = reinterpret_cast<Run>(dlsym(h.libs.base, entry));
    if (run == nullptr)
        return Fail(std::string("entry ") + entry + " not found in the libraries",
                    kExitProgramFolder);
    std::string error;
    if (!UseScript("", error))
        return Fail(error);
    // Cleared so that Transcript holds only this run's screens, printed below and searched by
    // LastMessage.
    ClearTranscript();
    const int status = run(h.programFolder.c_str(), company.c_str());
    Say(stdout, Transcript().c_str());
    // A missing log prints nothing; lines lose a trailing carriage return and are indented by two
    // spaces.
    const std::string log = company + (ledger ? "/ONLINEGL.LOG" : "/ONLINECK.LOG");
    std::ifstream in(log, std::ios::binary);
    if (in) {
        SayF(stdout, "Log %s:\n", Printable(log).c_str());
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            SayF(stdout, "  %s\n", line.c_str());
        }
    }
    // kExitNotDone ends with the text of the last message shown; any other non-zero status of the
    // entry becomes the exit status itself.
    if (status == kExitNotDone)
        return Fail("nothing was verified: " + LastMessage(Transcript()), kExitNotDone);
    if (status != 0)
        return Fail(std::string("the check of the online ") +
                        (ledger ? "general ledger" : "check register") +
                        " failed or could not run (exit " + std::to_string(status) + ")",
                    status);
    return kExitDone;
}

}  // namespace host
