// bwpos: the host program. Loads bwpsbase and bwpos-1 from its own folder,
// starts a session over a company and drives the command entry: in a
// terminal with a menu, headless from the command line, or as a demo.
// This file reads the command line and hands it to the subcommand's file.
#include "host/alert_commands.h"
#include "host/commands.h"
#include "host/data_commands.h"
#include "host/host_framework.h"
#include "host/host_session.h"
#include "host/options.h"
#include "host/subcommand.h"

#include "bwps/version.h"

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using host::kExitDone;

const char* const kHelpUsage =
    "       bwpos --help                      this text and this build's commands\n"
    "       bwpos --version                   the release of this program\n"
    "       bwpos SUBCOMMAND --help           the usage of one subcommand\n";

const char* const kNotes =
    "COMMAND is a command number (e.g. 103) or its name (e.g. CmdCompanyHeading),\n"
    "or lookup-customer / lookup-product: pick from the list and print the fields\n"
    "returned (the next lookup of the run starts at the pick), or system-options:\n"
    "the system options (passwords in force; the supervisor's once they are), or\n"
    "RSPromotionalPrice / RSPromoRepScreen: the promotional prices and their report,\n"
    "or RSEditVarsFile: the form variables that printed forms name.\n"
    "DIR is a company folder of at most 143 characters (its absolute path); NAME has\n"
    "1 to 18 characters. With --server the company's data files are kept\n"
    "on that PostgreSQL server (URI postgresql://USER@HOST:PORT/DBNAME, in the schema\n"
    "NAME, public when none is given) and DIR holds the connection file SERVER.CONF\n"
    "naming it; the password comes from ~/.pgpass or the service file and is never\n"
    "written into DIR (a URI that carries one is refused). Stations on other machines\n"
    "open the company through a folder holding the same SERVER.CONF.\n"
    "A new company has no users and no passwords:\n"
    "any --user and password (e.g. empty ones) sign in until passwords are set up.\n"
    "The supervisor's user id is HEADKEEPER, with the password of command 150.\n"
    "The script has one event a line (key F10, type TEXT, field N TEXT, answer Yes,\n"
    "pick N, wait); at most 16 MB.\n"
    "\n"
    "verify-gl and verify-checks run in a session of their own and write ONLINEGL.LOG\n"
    "or ONLINECK.LOG in DIR.\n";

// "usage: bwpos X" becomes "       bwpos X" after the first usage printed.
std::string Continued(const char* usage)
{
    std::string text = usage;
    if (text.rfind("usage: ", 0) == 0)
        text.replace(0, 7, "       ");
    return text;
}

// The usage and the command table of this build (when the libraries load).
int PrintHelp()
{
    std::string usage = host::HeadlessUsage();
    for (const char* more : {host::CreateCompanyUsage(), host::DemoUsage()})
        usage += Continued(more);
    for (const char* word : {"export", "import", "files"})
        usage += Continued(host::DataCommandUsage(word));
    usage += Continued(host::AlertCommandUsage());
    usage += Continued(host::CardUsage());
    usage += Continued(host::VerificationUsage());
    usage += kHelpUsage;
    host::SayF(stdout, "%s\n%s\n%s\n%s", usage.c_str(), kNotes, host::ExitStatusHelp().c_str(),
               host::kSecretNotes);
    host::Host h;
    std::string error;
    h.programFolder = host::ProgramFolder();
    if (!host::LoadLibraries(h.programFolder, h.libs, error)) {
        host::SayF(stdout, "\n(The commands are listed when the libraries load: %s.)\n",
                   error.c_str());
        return kExitDone;
    }
    host::SayF(stdout,
               "\nCommands (\"-\": not available in this build; it answers so and exits 28):\n");
    int number = 0;
    const char* constant = nullptr;
    const char* title = nullptr;
    for (int i = 0; h.libs.CommandInfo(i, &number, &constant, &title); ++i)
        host::SayF(stdout, "  %c %3d %-24s %s\n", h.libs.CommandInBuild(number) == 1 ? ' ' : '-',
                   number, constant, title);
    return kExitDone;
}

}  // namespace

int main(int argc, char** argv)
{
    // the password and card number given in the environment: out of it
    // before anything else (other users see /proc/PID/environ)
    host::TakeSecretsFromEnvironment();
    // arguments, standard output and the terminal are in the locale's
    // character set
    std::setlocale(LC_CTYPE, "");
    // Any run may hold card data (a tender, the card file read for an
    // export or a backup): no core file of it is written.
    host::NoCoreFiles();
    std::string error;
    std::vector<std::string> words = host::OptionWords(argc, argv, error);
    if (words.empty())
        return host::Fail(error + " (see bwpos --help)");
    std::vector<char*> pointers = host::ArgumentPointers(words);
    argc = static_cast<int>(words.size());
    argv = pointers.data();
    if (argc >= 2) {
        const std::string first = argv[1];
        if (first == "--help" || first == "-h")
            return PrintHelp();
        if (first == "--version") {
            host::SayF(stdout, "bwpos %s\n", BWPS_VERSION);
            return kExitDone;
        }
        if (first == "create-company")
            return host::RunCreateCompany(argc, argv);
        if (first == "demo")
            return host::RunDemo(argc, argv);
        if (first == "export" || first == "import" || first == "files")
            return host::RunDataCommand(argc, argv);
        if (first == "verify-gl" || first == "verify-checks")
            return host::RunVerification(argc, argv);
        if (first == "card")
            return host::RunCard(argc, argv);
        if (first == "alerts")
            return host::RunAlertCommand(argc, argv);
        // a company and no command: the terminal on that company
        if (first == "--company" && argc == 3)
            return host::RunInteractive(argv[2]);
        if (first.rfind("-", 0) != 0)
            return host::Fail("unknown command " + host::Printable(first) + " (see bwpos --help)");
        return host::RunHeadless(argc, argv);
    }
    return host::RunInteractive();
}
