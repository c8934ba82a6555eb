// Command-line habits every subcommand shares: "--name=value" as well as
// "--name value", secrets (passwords, card numbers) taken from a file,
// standard input, the environment or a prompt rather than the command
// line, and no core files of a process that may hold card data.
#pragma once

#include <string>
#include <vector>

namespace host {

// "--" ends the options: every word after it is an argument (a folder or a
// name), whatever it looks like. Each command's parser takes it so.
inline constexpr const char* kEndOfOptions = "--";

// The arguments with each "--name=value" split into "--name" and "value";
// the value that follows an option as its own word is left as it is, and
// so is every word after "--". Empty with `error` set when a flag is given
// a value ("--update=yes").
std::vector<std::string> OptionWords(int argc, char** argv, std::string& error);

// argv-style pointers over the words (argv[0] first), valid while `words`
// lives unchanged.
std::vector<char*> ArgumentPointers(std::vector<std::string>& words);

// A secret given as a file: its first line, without the line end. "-" is
// standard input; when that is a terminal, `prompt` is shown there and the
// answer is read without echo. False with `why` set.
bool ReadSecretFile(const std::string& path, const std::string& prompt, std::string& secret,
                    std::string& why);

// Asks on the terminal with echo off; false when standard input is no
// terminal.
bool PromptSecret(const std::string& prompt, std::string& secret);

// The value of an environment variable, then removed from the environment
// so that no program this one starts inherits it, and its bytes blanked so
// that /proc/PID/environ no longer shows it. False when it is unset (or
// was taken before).
bool TakeEnvironment(const char* name, std::string& value);

// The variables that may hold a secret (a password, a card number).
inline constexpr const char* kSecretVariables[] = {"BWPOS_PASSWORD", "BWPOS_CARD"};

// Takes every secret variable at once, first thing in the run (else
// /proc/PID/environ shows them while the program starts): TakeEnvironment
// then gives each from here, once.
void TakeSecretsFromEnvironment();

// Standard input is a terminal a person types at.
bool InputIsTerminal();

// No core file of this process: card numbers or passwords it holds are
// never written to disk by a crash.
void NoCoreFiles();

}  // namespace host
