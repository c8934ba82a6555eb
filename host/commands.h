// The host's subcommands, each in a file of its own; main.cpp reads the
// first word of the command line and hands the run to one of them. Each
// answers the program's exit status (see subcommand.h).
#pragma once

#include <string>

namespace host {

// bwpos --company DIR --user ID ... COMMAND...: commands run headless.
int RunHeadless(int argc, char** argv);
const char* HeadlessUsage();

// bwpos with no arguments (or only --company DIR): the sign-in and the
// menu in a terminal, on the default company or on the folder given.
int RunInteractive(const std::string& company = "");

// bwpos create-company DIR NAME [--server URI [--schema NAME]]
int RunCreateCompany(int argc, char** argv);
const char* CreateCompanyUsage();

// bwpos demo [DIR]
int RunDemo(int argc, char** argv);
const char* DemoUsage();

// bwpos verify-gl DIR, bwpos verify-checks DIR
int RunVerification(int argc, char** argv);
const char* VerificationUsage();

// bwpos card --company DIR --amount A ...
int RunCard(int argc, char** argv);
const char* CardUsage();

}  // namespace host
