// bwpos create-company DIR NAME [--server URI [--schema NAME]]
#include "aside_file.h"
#include "host/commands.h"
#include "host/host_framework.h"
#include "host/options.h"
#include "host/sample_store.h"
#include "host/subcommand.h"
#include "recman.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace host {

namespace {

constexpr size_t kNameLimit = 18;  // the company list's name field

const char* const kCreateUsage =
    "usage: bwpos create-company DIR NAME [--server URI [--schema NAME]]\n"
    "                                         create a company and add it to the list\n";

// Why a connection URI cannot be written into a company folder, or empty.
std::string ServerUriProblem(const std::string& uri)
{
    const size_t scheme = uri.find("://");
    const std::string head = scheme == std::string::npos ? "" : uri.substr(0, scheme);
    // (the text is not shown: a connection string of another form may
    // hold a password)
    if (head != "postgresql" && head != "postgres")
        return "the server given is not a connection URI (postgresql://USER@HOST:PORT/DBNAME)";
    for (unsigned char c : uri)
        if (c <= 0x20 || c == 0x7F)
            return "the server URI holds a blank or a control character";
    const std::string rest = uri.substr(scheme + 3);
    const std::string authority = rest.substr(0, rest.find_first_of("/?"));
    const size_t at = authority.rfind('@');
    const size_t query = rest.find('?');
    std::string parameters = query == std::string::npos ? "" : "&" + rest.substr(query + 1);
    for (char& c : parameters)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((at != std::string::npos && authority.substr(0, at).find(':') != std::string::npos) ||
        parameters.find("&password=") != std::string::npos)
        return "the server URI carries a password; it is not written into the company folder "
               "(give it in ~/.pgpass or the service file)";
    return "";
}

bool ValidSchema(const std::string& schema)
{
    if (schema.empty() || schema.size() > 63 || std::isdigit(static_cast<unsigned char>(schema[0])))
        return false;
    for (unsigned char c : schema)
        if (!(std::islower(c) || std::isdigit(c) || c == '_'))
            return false;
    return true;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The name and folder of the first row of the company list that `wanted`
// takes (blanks around them aside); both empty when none does.
template <class Wanted>
std::pair<std::string, std::string> ListedRow(Host& h, Wanted wanted)
{
    char id[32], path[160], status = 0;
    int32_t date = 0;
    for (int ok = h.libs.GetFirstAppCID(nullptr, id, sizeof id, path, sizeof path, &date, &status);
         ok; ok = h.libs.GetNextAppCID(nullptr, id, sizeof id, path, sizeof path, &date, &status))
        if (wanted(Trim(id), Trim(path)))
            return {Trim(id), Trim(path)};
    return {};
}

// The folder of the listed company of that name (letters in either case);
// empty when none is listed.
std::string ListedFolderOf(Host& h, const std::string& name)
{
    return ListedRow(h,
                     [&](const std::string& id, const std::string&) {
                         return strcasecmp(id.c_str(), Trim(name).c_str()) == 0;
                     })
        .second;
}

// The name the company list gives the folder; empty when it is not listed.
std::string ListedNameOf(Host& h, const std::string& folder)
{
    return ListedRow(h,
                     [&](const std::string&, const std::string& path) {
                         return strcasecmp(path.c_str(), folder.c_str()) == 0;
                     })
        .first;
}

constexpr std::string_view kMarkerHead = "bwpos create-company\n";

// The creation's marker in the folder: made before anything else is
// written, with the names the folder held before (an administrator's own
// files), each ended by a zero byte and the list by an empty name; held
// (locked) while the creation runs and removed when it is done.
class CreationMarker {
public:
    ~CreationMarker()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Makes the marker listing what the folder holds now; false with errno.
    bool Make(const std::string& folder)
    {
        path_ = folder + "/" + kCreationMarker;
        std::string text(kMarkerHead);
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
            text += e.path().filename().string() + '\0';
        if (ec)
            return false;
        text += '\0';
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        return fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0 &&
               ::write(fd_, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
               ::fsync(fd_) == 0;
    }
    // Takes the marker an unfinished creation left, and removes what that
    // creation made: every name the marker does not list. False with a
    // line saying why.
    bool TakeLeft(const std::string& folder, std::string& error)
    {
        path_ = folder + "/" + kCreationMarker;
        fd_ = ::open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            error = "cannot take " + Printable(path_) + ": " + std::strerror(errno);
            return false;
        }
        std::string text;
        char buffer[65536];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        std::set<std::string> kept{kCreationMarker};
        bool whole = false;
        if (text.rfind(kMarkerHead, 0) == 0) {
            for (size_t at = kMarkerHead.size(); at < text.size();) {
                const size_t end = text.find('\0', at);
                if (end == std::string::npos)
                    break;
                if (end == at) {
                    whole = true;
                    break;
                }
                kept.insert(text.substr(at, end - at));
                at = end + 1;
            }
        }
        // a marker cut short was cut before the creation wrote anything
        std::error_code ec;
        std::vector<fs::path> made;
        if (whole)
            for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
                if (kept.count(e.path().filename().string()) == 0)
                    made.push_back(e.path());
        for (const fs::path& p : made) {
            fs::remove_all(p, ec);
            if (ec) {
                error = "cannot remove " + Printable(p.string()) + ": " + ec.message();
                return false;
            }
        }
        if (!whole) {
            // listed again, as the folder is now
            ::close(fd_);
            fd_ = -1;
            ::unlink(path_.c_str());
            if (!Make(folder)) {
                error = "cannot write " + Printable(path_) + ": " + std::strerror(errno);
                return false;
            }
        }
        return true;
    }
    // The creation is done: the marker goes.
    void Done()
    {
        if (fd_ < 0)
            return;
        ::unlink(path_.c_str());
        ::close(fd_);
        fd_ = -1;
    }

private:
    std::string path_;
    int fd_ = -1;
};

void AddFileName(const char* name, void* context)
{
    static_cast<std::vector<std::string>*>(context)->push_back(name);
}

// Removes every data file a server folder's schema holds; false with a line
// saying why.
bool RemoveServerFiles(const std::string& folder, std::string& error)
{
    std::vector<std::string> names;
    if (const int status = RecmanListFiles(folder.c_str(), AddFileName, &names); status != 0) {
        error = "the server's files cannot be listed (record-manager status " +
                std::to_string(status) + ")";
        return false;
    }
    for (const std::string& name : names)
        if (const int status = RecmanRemoveFile((folder + "/" + name).c_str());
            status != 0 && status != B_FILE_NOT_FOUND) {
            error = name + " on the server cannot be removed (record-manager status " +
                    std::to_string(status) + ")";
            return false;
        }
    return true;
}

}  // namespace

int CreateCompany(Host& h, const std::string& folder, const std::string& given,
                  const ServerChoice& server, bool uniqueName, bool* finished)
{
    if (finished != nullptr)
        *finished = false;
    std::string name, error;
    if (!StoredArgument(given, "the company name", name, error))
        return Fail(error);
    // stored text: a character a byte
    if (name.empty() || name.size() > kNameLimit)
        return Fail("a company name has 1 to 18 characters; \"" + Printable(given) + "\" has " +
                    std::to_string(name.size()));
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F)
            return Fail("a company name holds no control characters");
    // the company list and the banner show the name: blanks alone name none
    if (Trim(name).empty())
        return Fail("a company name cannot be all blanks");
    if (uniqueName) {
        // the list's row of this very folder (its company removed) is no
        // other company: the new one takes that row
        if (const std::string listed = ListedFolderOf(h, name);
            !listed.empty() && strcasecmp(listed.c_str(), folder.c_str()) != 0)
            return Fail("a company named \"" + Printable(Trim(given)) +
                            "\" is already listed (its data in " + Printable(listed) +
                            "); give the new one another name",
                        kExitCompany);
    }
    char normalised[260] = {};
    switch (h.libs.FolderTextProblem(folder.c_str(), normalised, sizeof normalised)) {
        case 0:
            break;
        case 5:  // too long
            return Fail("the company folder " + Printable(folder) + " has " +
                            std::to_string(folder.size()) +
                            " characters; a company folder has at most " +
                            std::to_string(kFolderLimit),
                        kExitCompany);
        case 6:  // the program folder or inside it
            return Fail("a company cannot be created in the program folder or a folder inside it",
                        kExitCompany);
        default:
            return Fail("the company folder " + Printable(folder) + " is not a valid folder name",
                        kExitCompany);
    }
    const std::string shown = Printable(folder);
    std::error_code ec;
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec))
        return Fail(shown + " is a file, not a folder", kExitCompany);
    const std::string conf = folder + "/SERVER.CONF";
    // A company is made under the creation's marker (in the folder, also for
    // a company on a server); one that a stopped run left is finished.
    const bool marked = !server.uri.empty() || !fs::exists(conf, ec);
    const int creation = marked ? CreationState(folder) : 0;
    if (creation == 2)
        return Fail("a create-company is making a company in " + shown + " now; wait for it to end",
                    kExitCompany);
    // A company on a server: the folder and its connection file come first,
    // so that every check below asks the server for the data files. The
    // connection file of a creation that was stopped is taken again where it
    // names the same server and schema: one the marker vouches for, or one
    // written just before the stop, whose schema holds no data file yet.
    const std::string confText =
        server.uri + "\n" + (server.schema.empty() ? "" : "schema " + server.schema + "\n");
    bool confWritten = false;
    bool confTaken = false;
    if (!server.uri.empty() && fs::exists(conf, ec)) {
        std::ifstream in(conf);
        const std::string held((std::istreambuf_iterator<char>(in)), {});
        confTaken = held == confText && ServerProblem(folder).empty() &&
                    (creation == 1 || !h.libs.FilesInFolder(folder.c_str()));
        if (!confTaken)
            return Fail(
                shown + " already holds a connection file (SERVER.CONF); it is not replaced",
                kExitCompany);
    }
    if (!server.uri.empty() && !confTaken) {
        fs::create_directories(folder, ec);
        if (ec)
            return Fail("cannot create the folder " + shown + ": " + ec.message(), kExitCompany);
        // written aside and put in place whole: a stop leaves it whole or
        // absent
        bwps::AsideFile out;
        if (!out.Make(conf) ||
            ::write(out.Descriptor(), confText.data(), confText.size()) !=
                static_cast<ssize_t>(confText.size()) ||
            !out.Place())
            return Fail("cannot write " + Printable(conf) + ": " + std::strerror(errno),
                        kExitCompany);
        confWritten = true;
    }
    auto fail = [&](const std::string& text) {
        if (confWritten && creation != 1)
            fs::remove(conf, ec);
        return Fail(text, kExitCompany);
    };
    if (confWritten) {
        if (const std::string problem = ServerProblem(folder); !problem.empty())
            return fail("company not created in " + shown + ": " + problem);
    }
    if (creation != 1) {
        if (h.IsCompany(folder))
            return fail(shown + " already holds a company");
        // the data of a release too old to be converted: no company beside
        // it (the new-company screen's refusal)
        if (const int code = h.libs.DetectDataSetVersion(folder.c_str()); code >= 5 && code <= 9)
            return fail("the data in " + shown +
                        " is from a release too old to be converted; no company is created in it");
        if (h.libs.FilesInFolder(folder.c_str()))
            return fail(shown + " already holds data files of a company; they are not replaced");
    }
    // a folder made beforehand keeps its owner, group and mode
    fs::create_directories(folder, ec);
    if (ec)
        return fail("cannot create the folder " + shown + ": " + ec.message());
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return fail("cannot write into the folder " + shown + ": " + std::strerror(errno));
    CreationMarker marker;
    if (creation == 1) {
        if (!marker.TakeLeft(folder, error))
            return fail("the unfinished company in " + shown + " cannot be finished: " + error);
        // on a server, the data files the stopped creation made there go too
        if (!server.uri.empty() && !RemoveServerFiles(folder, error))
            return fail("the unfinished company in " + shown + " cannot be finished: " + error);
    } else if (marked && !marker.Make(folder)) {
        const std::string why = std::strerror(errno);
        marker.Done();
        return fail("cannot write into the folder " + shown + ": " + why);
    }

    if (!UseScript("", error))
        return Fail(error);
    h.Start("");
    const int errorsBefore = h.Errors();
    const bool created = h.libs.CreateCompany(name.c_str(), folder.c_str(), 0, 0, 0) != 0;
    if (!created) {
        Say(stdout, Transcript().c_str());
        const std::string why =
            h.Errors() != errorsBefore ? h.LastError() : "the creation was stopped";
        h.Stop();
        return fail("company not created in " + shown + ": " + why);
    }
    // The new company's own record carries its name (the banner shows it).
    h.libs.UpdateCompanyInfo(name.c_str(), "", "", "", "", "", "", "", "", "", "", "", "", "");
    // Card authorization finds its folder made, its texts "NOT CONFIGURED"
    // until bwpos-authorizer init writes the store's own.
    std::string authorizerError;
    if (!PrepareAuthorizerFolder(folder, authorizerError)) {
        h.Stop();
        return Fail("company created in " + shown + " but " + authorizerError, kExitCompany);
    }
    if (!h.libs.UpdateAppCID(name.c_str(), folder.c_str())) {
        const std::string why = h.Errors() != errorsBefore ? ": " + h.LastError() : "";
        h.Stop();
        return Fail("company created in " + shown + " but not added to the company list" + why,
                    kExitCompany);
    }
    h.Stop();
    if (marked)
        marker.Done();
    if (finished != nullptr)
        *finished = creation == 1;
    return 0;
}

const char* CreateCompanyUsage()
{
    return kCreateUsage;
}

int RunCreateCompany(int argc, char** argv)
{
    std::vector<std::string> words;
    ServerChoice server;
    bool schemaGiven = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == kEndOfOptions) {
            words.insert(words.end(), argv + i + 1, argv + argc);
            break;
        }
        if (arg == "--help" || arg == "-h")
            return PrintUsage(kCreateUsage);
        if ((arg == "--server" || arg == "--schema") && i + 1 < argc) {
            (arg == "--server" ? server.uri : server.schema) = argv[++i];
            schemaGiven = schemaGiven || arg == "--schema";
        } else if (arg.rfind("--", 0) == 0) {
            return UsageError(i + 1 < argc
                                  ? "unknown option " + Printable(arg)
                                  : "option " + Printable(arg) + " needs a value or is unknown",
                              "create-company");
        } else {
            words.push_back(arg);
        }
    }
    if (words.size() != 2)
        return UsageError("create-company takes a folder DIR and a NAME", "create-company");
    if (schemaGiven && server.uri.empty())
        return UsageError("--schema goes with --server", "create-company");
    if (schemaGiven && !ValidSchema(server.schema))
        return Fail(
            "a schema name has 1 to 63 characters a-z, 0-9 and _, not starting with a digit");
    if (!server.uri.empty()) {
        if (const std::string problem = ServerUriProblem(server.uri); !problem.empty())
            return Fail(problem);
    }
    Host h;
    if (int status = h.Load())
        return status;
    std::string error;
    const std::string folder = CompanyFolder(words[0], error);
    if (folder.empty())
        return Fail(error, kExitCompany);
    const std::string listedAs = ListedNameOf(h, folder);
    bool finished = false;
    if (int status = CreateCompany(h, folder, words[1], server, true, &finished))
        return status;
    if (finished)
        SayF(stdout,
             "Finished company \"%s\" in %s, which an earlier create-company left unfinished "
             "(what it had made was made again), and added it to the company list.\n",
             words[1].c_str(), folder.c_str());
    else if (!listedAs.empty() && strcasecmp(Shown(listedAs).c_str(), Trim(words[1]).c_str()) != 0)
        SayF(stdout,
             "Created company \"%s\" in %s; the company list already held this folder, "
             "as \"%s\", and keeps that name.\n",
             words[1].c_str(), folder.c_str(), Shown(listedAs).c_str());
    else if (server.uri.empty())
        SayF(stdout, "Created company \"%s\" in %s and added it to the company list.\n",
             words[1].c_str(), folder.c_str());
    else
        SayF(stdout,
             "Created company \"%s\" on the server %s (schema %s), its folder %s, and "
             "added it to the company list.\n",
             words[1].c_str(), server.uri.c_str(),
             server.schema.empty() ? "public" : server.schema.c_str(), folder.c_str());
    return 0;
}

}  // namespace host
