// A company whose data files are on a PostgreSQL server: created with
// bwpos create-company --server, then listed, exported, imported, opened,
// backed up, restored and copied as a local company is. The cases run
// against the throwaway server of the test run (RECMAN_TEST_SERVER); each
// uses schemas of its own, dropped at the end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/folders.h"
#include "tests/support/program.h"
#include "tests/support/test_server.h"

namespace fs = std::filesystem;

namespace {

using Outcome = bwpstest::ProgramRun;

using bwpstest::ServerUri;
using bwpstest::ServerValue;

class ServerCompanyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (ServerUri().empty())
            GTEST_SKIP() << "no test server (RECMAN_TEST_SERVER)";
        scratch_ = folder_.path();
        program_ = scratch_ + "/program";
        bwpstest::InstallProgramFolder(program_);
    }
    void TearDown() override
    {
        for (const std::string& s : schemas_)
            ServerValue("DROP SCHEMA IF EXISTS " + s + " CASCADE");
    }

    Outcome Bwpos(const std::vector<std::string>& args)
    {
        return bwpstest::RunBwpos(program_, args);
    }

    // A schema name of this test, dropped at its end.
    std::string Schema(const std::string& tag)
    {
        static int n = 0;
        schemas_.push_back("hc_" + std::to_string(::getpid()) + "_" + std::to_string(++n) + "_" +
                           tag);
        return schemas_.back();
    }

    // Creates a company on the server; fails the test when it cannot.
    void CreateOnServer(const std::string& folder, const std::string& schema)
    {
        const Outcome o = Bwpos(
            {"create-company", folder, "Server Shop", "--server", ServerUri(), "--schema", schema});
        ASSERT_EQ(o.status, 0) << o.out;
    }

    // bwpos with the arguments killed (SIGKILL) as soon as `ready` says so;
    // false when it ended before.
    bool KilledOnceReady(const std::vector<std::string>& args, const std::function<bool()>& ready)
    {
        return bwpstest::SignalBwposOnceReady(program_, args, "", ready, SIGKILL, 20) != -1;
    }

    static bool Has(const Outcome& o, const std::string& text)
    {
        return o.out.find(text) != std::string::npos;
    }

    static std::vector<std::string> DataFilesOnDisk(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string n = e.path().filename().string();
            if (n.size() > 3 &&
                (n.substr(n.size() - 3) == ".DB" || n.substr(n.size() - 3) == ".db"))
                names.push_back(n);
        }
        return names;
    }

    bwpstest::ScratchFolder folder_{"servercompany"};
    std::string scratch_;
    std::string program_;
    std::vector<std::string> schemas_;
};

TEST_F(ServerCompanyTest, ACompanyOnTheServerIsListedExportedImportedAndOpenedAsALocalOne)
{
    const std::string local = scratch_ + "/local";
    const std::string remote = scratch_ + "/remote";
    const std::string schema = Schema("shop");
    ASSERT_EQ(Bwpos({"create-company", local, "Local Shop"}).status, 0);
    Outcome o = Bwpos(
        {"create-company", remote, "Server Shop", "--server", ServerUri(), "--schema", schema});
    ASSERT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(Has(o, "on the server")) << o.out;

    // The folder names the server and holds no data file; the server holds
    // them all.
    EXPECT_EQ(bwpstest::ReadFileText(remote + "/SERVER.CONF"),
              ServerUri() + "\nschema " + schema + "\n");
    EXPECT_TRUE(DataFilesOnDisk(remote).empty());
    EXPECT_EQ(ServerValue("SELECT count(*) FROM " + schema + ".rm_files"),
              std::to_string(DataFilesOnDisk(local).size()));

    // files: every file there, with the records a new company has.
    const Outcome localFiles = Bwpos({"files", "--company", local});
    o = Bwpos({"files", "--company", remote});
    ASSERT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(o.out, localFiles.out);

    // export gives the same text; import adds to the server's file.
    const std::string localCsv = scratch_ + "/local.csv", remoteCsv = scratch_ + "/remote.csv";
    ASSERT_EQ(Bwpos({"export", "--company", local, "33", localCsv}).status, 0);
    o = Bwpos({"export", "--company", remote, "33", remoteCsv});
    ASSERT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(bwpstest::ReadFileText(remoteCsv), bwpstest::ReadFileText(localCsv));
    const std::string added = scratch_ + "/added.csv";
    std::ofstream(added) << "\"GIFT\",\"Gift card\",N,0,\"11021\",\"\",O\n";
    o = Bwpos({"import", "--company", remote, "33", added});
    ASSERT_EQ(o.status, 0) << o.out;
    o = Bwpos({"files", "--company", remote});
    EXPECT_NE(o.out.find("Tenders                           6"), std::string::npos) << o.out;

    // The company opens and runs a command headless.
    o = Bwpos({"--company", remote, "--user", "", "--password", "", "103"});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(Has(o, "banner \"Server Shop\"")) << o.out;
}

// An import into a company on the server writes what it writes into a
// local one, batch by batch: new products over three batches, --update of
// changed and new ones, and a batch that fails in the middle (a ledger
// transaction's automatic key given twice, which only the write can find):
// the failing line is named, the batches before it are there and nothing
// of its own batch is.
TEST_F(ServerCompanyTest, AnImportWritesOnTheServerWhatItWritesInALocalCompany)
{
    const std::string local = scratch_ + "/local";
    const std::string remote = scratch_ + "/remote";
    ASSERT_EQ(Bwpos({"create-company", local, "Shop"}).status, 0);
    CreateOnServer(remote, Schema("bulk"));
    const std::string products = scratch_ + "/products.csv";
    const std::string changes = scratch_ + "/changes.csv";
    const std::string ledger = scratch_ + "/ledger.csv";
    {
        std::ofstream p(products), c(changes), l(ledger);
        for (int i = 1; i <= 2500; ++i)
            p << "\"P" << 10000 + i << "\",\"Product " << i << "\"\n";
        // every third product: half of them changed, the rest as they are, and
        // 100 new
        for (int i = 3; i <= 2800; i += 3)
            c << "\"P" << 10000 + i << "\",\"" << (i % 2 == 0 ? "Changed " : "Product ") << i
              << "\"\n";
        for (int i = 1; i <= 1500; ++i)
            l << "GJ," << i << ",01/02/2026," << (i == 1200 ? 1100 : i) << "\n";
    }
    struct Step {
        const char* what;
        std::vector<std::string> args;  // after --company DIR
        int file;
        const char* says;  // what a failed run says; null when it succeeds
    } const steps[] = {
        {"new products", {"import", "20", products, "--columns", "1,2"}, 20, nullptr},
        {"--update", {"import", "--update", "20", changes, "--columns", "1,2"}, 20, nullptr},
        {"a batch failing in the middle",
         {"import", "13", ledger, "--columns", "1,2,3,10"},
         13,
         "ledger.csv, line 1200: the record already exists; lines 1 to 1000 were written, the "
         "lines after them were not"},
    };
    for (const Step& step : steps) {
        std::string exported[2];
        for (int at = 0; at < 2; ++at) {
            const std::string& company = at == 0 ? local : remote;
            std::vector<std::string> args{step.args.front(), "--company", company};
            args.insert(args.end(), step.args.begin() + 1, step.args.end());
            const Outcome o = Bwpos(args);
            if (step.says == nullptr) {
                EXPECT_EQ(o.status, 0) << step.what << " " << company << ": " << o.out;
            } else {
                EXPECT_NE(o.status, 0) << step.what << " " << company << ": " << o.out;
                EXPECT_TRUE(Has(o, step.says)) << step.what << " " << company << ": " << o.out;
            }
            const std::string text = scratch_ + "/exported.csv";
            ASSERT_EQ(
                Bwpos({"export", "--company", company, std::to_string(step.file), text}).status, 0);
            exported[at] = bwpstest::ReadFileText(text);
        }
        EXPECT_EQ(exported[1], exported[0]) << step.what;
        const std::string& text = exported[1];
        const auto lines = std::count(text.begin(), text.end(), '\n');
        EXPECT_EQ(lines, step.file == 20 ? (step.args[1] == "--update" ? 2600 : 2500) : 1000)
            << step.what;
        if (step.file == 20 && step.args[1] == "--update") {
            EXPECT_TRUE(text.find("\"P12502\",\"Changed 2502\"") != std::string::npos);
            EXPECT_TRUE(text.find("\"P12799\",\"Product 2799\"") != std::string::npos);
        }
    }
}

TEST_F(ServerCompanyTest, CreateCompanyRefusesWhatWouldLeakAPasswordOrReplaceACompany)
{
    const std::string uri = ServerUri();
    const std::string schema = Schema("taken");
    CreateOnServer(scratch_ + "/first", schema);

    const std::string held = scratch_ + "/held";
    fs::create_directories(held);
    std::ofstream(held + "/SERVER.CONF") << uri << "\n";
    const std::string withPassword =
        "postgresql://postgres:secret@" + uri.substr(uri.find('@') + 1);

    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"a password in the URI",
         {"create-company", scratch_ + "/a", "A", "--server", withPassword},
         2,
         "carries a password"},
        {"a password parameter",
         {"create-company", scratch_ + "/b", "B", "--server", uri + "&password=secret"},
         2,
         "carries a password"},
        {"not a URI", {"create-company", scratch_ + "/c", "C", "--server", "db.example"}, 2, "URI"},
        {"a connection string of keywords",
         {"create-company", scratch_ + "/k", "K", "--server", "host=db user=pos password=secret"},
         2,
         "not a connection URI"},
        {"a schema without a server",
         {"create-company", scratch_ + "/d", "D", "--schema", "shop"},
         2,
         "--schema goes with --server"},
        {"a schema name that is not one",
         {"create-company", scratch_ + "/e", "E", "--server", uri, "--schema", "Shop; DROP"},
         2,
         "schema name"},
        {"a folder that already names a server",
         {"create-company", held, "H", "--server", uri, "--schema", Schema("held")},
         4,
         "SERVER.CONF"},
        {"a schema that already holds a company",
         {"create-company", scratch_ + "/second", "S", "--server", uri, "--schema", schema},
         4,
         "already holds"},
        {"a server that does not answer",
         {"create-company", scratch_ + "/gone", "G", "--server",
          "postgresql://postgres@/postgres?host=" + scratch_ + "/no-server"},
         4,
         "does not answer"},
    };
    for (const Case& c : cases) {
        const Outcome o = Bwpos(c.args);
        EXPECT_EQ(o.status, c.status) << c.what << ": " << o.out;
        EXPECT_TRUE(Has(o, c.says)) << c.what << ": " << o.out;
        EXPECT_FALSE(Has(o, "secret")) << c.what << ": the line shows the password: " << o.out;
    }
    // Nothing was written where a creation was refused, and the password
    // is nowhere.
    for (const char* name : {"a", "b", "k", "second", "gone"})
        EXPECT_FALSE(fs::exists(scratch_ + "/" + name + "/SERVER.CONF")) << name;
    EXPECT_EQ(bwpstest::ReadFileText(held + "/SERVER.CONF"), uri + "\n");
    // The company already on the schema is untouched.
    const Outcome first = Bwpos({"files", "--company", scratch_ + "/first"});
    EXPECT_EQ(first.status, 0) << first.out;
    EXPECT_TRUE(Has(first, "Tenders                           5")) << first.out;

    const Outcome help = Bwpos({"--help"});
    EXPECT_TRUE(Has(help, "--server URI")) << help.out;
    EXPECT_TRUE(Has(help, "~/.pgpass")) << help.out;
}

// A create-company on a server killed half-way is finished by the next one
// given the same folder, server and schema, as a local one is: killed once
// its connection file is written (nothing yet on the server), or once the
// server holds files of it. The company is whole, its folder keeps what it
// held before, and a third run refuses it as a company.
TEST_F(ServerCompanyTest, ACreationKilledHalfWayIsFinishedByTheNextOne)
{
    const std::string local = scratch_ + "/local";
    ASSERT_EQ(Bwpos({"create-company", local, "Local Shop"}).status, 0);
    const std::string whole = std::to_string(DataFilesOnDisk(local).size());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "connection file written" : "files on the server");
        const std::string company = scratch_ + "/shop" + std::to_string(i);
        const std::string schema = Schema("killed" + std::to_string(i));
        fs::create_directories(company);
        std::ofstream(company + "/README.store") << "the administrator's";
        const std::vector<std::string> args{
            "create-company", company, "Shop " + std::to_string(i), "--server", ServerUri(),
            "--schema",       schema};
        ASSERT_TRUE(KilledOnceReady(args, [&] {
            if (i == 0)
                return fs::exists(company + "/SERVER.CONF");
            return fs::exists(company + "/.bwpos-create-company") &&
                   std::atoi(ServerValue("SELECT count(*) FROM " + schema + ".rm_files").c_str()) >=
                       5;
        })) << "the creation ended before it was killed";

        Outcome o = Bwpos({"files", "--company", company});
        EXPECT_EQ(o.status, 4) << o.out;
        o = Bwpos(args);
        ASSERT_EQ(o.status, 0) << o.out;
        if (i > 0) {
            EXPECT_TRUE(Has(o, "Finished company")) << o.out;
        }
        o = Bwpos({"files", "--company", company});
        EXPECT_EQ(o.status, 0) << o.out;
        EXPECT_EQ(ServerValue("SELECT count(*) FROM " + schema + ".rm_files"), whole);
        EXPECT_EQ(bwpstest::ReadFileText(company + "/README.store"), "the administrator's");
        EXPECT_EQ(bwpstest::ReadFileText(company + "/SERVER.CONF"),
                  ServerUri() + "\nschema " + schema + "\n");
        o = Bwpos(args);
        EXPECT_EQ(o.status, 4) << o.out;
    }
}

// Backup (112) of a server company, its restore over the company, and a
// copy (111) of it into a local folder.
TEST_F(ServerCompanyTest, ABackupRestoresOverTheServerCompanyAndACopyHoldsItsData)
{
    const std::string company = scratch_ + "/shop";
    const std::string schema = Schema("backup");
    CreateOnServer(company, schema);
    const std::string tender = scratch_ + "/tender.csv";
    std::ofstream(tender) << "\"GIFT\",\"Gift card\",N,0,\"11021\",\"\",O\n";
    ASSERT_EQ(Bwpos({"import", "--company", company, "33", tender}).status, 0);
    const std::string sixTenders = "Tenders                           6";

    const std::string backups = scratch_ + "/backups";
    fs::create_directories(backups);
    const std::string backup = scratch_ + "/backup.txt";
    std::ofstream(backup) << "field 4 " << backups << "\nkey F10\nanswer Yes\n";
    Outcome o =
        Bwpos({"--company", company, "--user", "", "--password", "", "--script", backup, "112"});
#if !defined(__SANITIZE_ADDRESS__)
    ASSERT_EQ(o.status, 0) << o.out;
    // Each file read from the server is shown as it is read.
    EXPECT_TRUE(Has(o, "\"Reading from the server: file 1 of ")) << o.out;
    // The archive holds the data files as a local company's, and no
    // connection file.
    std::vector<std::string> archives;
    for (const auto& e : fs::directory_iterator(backups))
        archives.push_back(e.path().string());
    ASSERT_EQ(archives.size(), 1u) << o.out;
    const std::string listing = scratch_ + "/listing.txt";
    ASSERT_EQ(std::system(("tar tzf " + archives[0] + " > " + listing).c_str()), 0);
    const std::string names = bwpstest::ReadFileText(listing);
    EXPECT_NE(names.find("BPOSTEND.DB"), std::string::npos) << names;
    EXPECT_NE(names.find("CUSTOMER.IPT"), std::string::npos) << names;
    EXPECT_EQ(names.find("SERVER.CONF"), std::string::npos) << names;

    // A tender added after the backup is gone once it is restored; the
    // folder still names the server and nothing passing is left there.
    std::ofstream(tender) << "\"LATER\",\"Later\",N,0,\"11021\",\"\",O\n";
    ASSERT_EQ(Bwpos({"import", "--company", company, "33", tender}).status, 0);
    const std::string restore = scratch_ + "/restore.txt";
    std::ofstream(restore) << "field 1 2\nfield 3 " << backups
                           << "\nkey F10\nanswer Yes\nanswer Yes\nanswer Continue\n";
    o = Bwpos({"--company", company, "--user", "", "--password", "", "--script", restore, "112"});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(Has(o, "\"Writing to the server: file 1 of ")) << o.out;
    EXPECT_TRUE(Has(o, " files in place on the server\"")) << o.out;
    o = Bwpos({"files", "--company", company});
    EXPECT_TRUE(Has(o, sixTenders)) << o.out;
    EXPECT_TRUE(DataFilesOnDisk(company).empty());
    EXPECT_TRUE(fs::exists(company + "/SERVER.CONF"));
    EXPECT_EQ(ServerValue("SELECT count(*) FROM " + schema +
                          ".rm_files WHERE name NOT LIKE 'BPOS%' AND name NOT LIKE 'bpos%'"),
              "0");
#endif

    // The copy is a local company with the server company's records.
    const std::string copy = scratch_ + "/copy";
    const std::string copying = scratch_ + "/copy.txt";
    std::ofstream(copying) << "key F10\nfield 1 Copied Shop\nfield 2 " << copy
                           << "\nkey F10\nkey F10\n";
    o = Bwpos({"--company", company, "--user", "", "--password", "", "--script", copying, "111"});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_FALSE(fs::exists(copy + "/SERVER.CONF"));
    EXPECT_FALSE(DataFilesOnDisk(copy).empty());
    o = Bwpos({"files", "--company", copy});
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_TRUE(Has(o, sixTenders)) << o.out;
}

// A backup of a server company killed while it reads the company from the
// server leaves its passing folder (a copy of the company's data) in the
// temporary folder; the next backup removes it, and leaves alone a passing
// folder that a running backup holds and the folders of other names.
TEST_F(ServerCompanyTest, ABackupKilledMidwayLeavesNoPassingFolderAfterTheNext)
{
    const std::string company = scratch_ + "/shop";
    CreateOnServer(company, Schema("passing"));
    const std::string temporary = scratch_ + "/tmp";
    fs::create_directories(temporary);
    const char* before = std::getenv("TMPDIR");
    const std::string was = before != nullptr ? before : "";
    ::setenv("TMPDIR", temporary.c_str(), 1);
    const auto passing = [&] {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(temporary))
            if (e.path().filename().string().rfind("bwps-passing-", 0) == 0)
                found.push_back(e.path().filename().string());
        return found;
    };
    const std::string backups = scratch_ + "/backups";
    fs::create_directories(backups);
    const std::string script = scratch_ + "/backup.txt";
    std::ofstream(script) << "field 4 " << backups << "\nkey F10\nanswer Yes\n";
    const std::vector<std::string> args{"--company", company, "--user", "",
                                        "--script",  script,  "112"};

    // killed once its passing folder holds a file read from the server
    std::vector<std::string> left;
    ASSERT_TRUE(KilledOnceReady(args, [&] {
        left = passing();
        return left.size() == 1 &&
               std::distance(fs::directory_iterator(temporary + "/" + left[0]), {}) >= 2;
    })) << "the backup ended before it was killed";
    ASSERT_EQ(passing(), left);

    // one a running backup holds, and a folder of another name
    const std::string held = temporary + "/bwps-passing-heldXX";
    fs::create_directories(held);
    const int holding = ::open(held.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(holding, 0);
    ASSERT_EQ(::flock(holding, LOCK_EX), 0);
    fs::create_directories(temporary + "/bwps-other");

    const Outcome o = Bwpos(args);
    ::close(holding);
    ::setenv("TMPDIR", was.c_str(), 1);
    if (before == nullptr)
        ::unsetenv("TMPDIR");
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(passing(), std::vector<std::string>{"bwps-passing-heldXX"});
    EXPECT_TRUE(fs::exists(temporary + "/bwps-other"));
}

// A folder whose server does not answer, or whose connection file cannot
// be read, is refused with that reason, not as a folder without a company.
TEST_F(ServerCompanyTest, AServerThatDoesNotAnswerIsNamedAsTheReason)
{
    const std::string gone = scratch_ + "/gone", empty = scratch_ + "/empty";
    fs::create_directories(gone);
    fs::create_directories(empty);
    std::ofstream(gone + "/SERVER.CONF")
        << "postgresql://postgres@/postgres?host=" << scratch_ << "/no-server\n";
    std::ofstream(empty + "/SERVER.CONF") << "\n";
    const std::string csv = scratch_ + "/out.csv";
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"files", "--company", gone}, "does not answer"},
        {{"export", "--company", gone, "33", csv}, "does not answer"},
        {{"--company", gone, "--user", "", "--password", "", "103"}, "does not answer"},
        {{"files", "--company", empty}, "cannot be read"},
        {{"--company", empty, "--user", "", "--password", "", "103"}, "cannot be read"},
    };
    for (const Case& c : cases) {
        const Outcome o = Bwpos(c.args);
        EXPECT_EQ(o.status, 4) << c.args[0] << " " << c.args[2] << ": " << o.out;
        EXPECT_TRUE(Has(o, c.says)) << c.args[0] << " " << c.args[2] << ": " << o.out;
    }
}

// Two stations, each bwpos run from a working folder of its own, on one
// company on the server: one posts the day's sales as the demo does
// (command 206) while the other changes a product it sells, adds customers
// and products (one of them then changed on the product screen) and changes
// a tender. The books and the records are those of the same two runs done one
// after the other on a local company.
TEST_F(ServerCompanyTest, TwoStationsPostAndEditOneServerCompanyAsOneLocalCompanyAfterTheOther)
{
    const std::string local = scratch_ + "/local";
    const std::string remote = scratch_ + "/remote";
    ASSERT_EQ(Bwpos({"create-company", local, "Shop"}).status, 0);
    ASSERT_EQ(Bwpos({"create-company", remote, "Server Shop", "--server", ServerUri(), "--schema",
                     Schema("stations")})
                  .status,
              0);

    // What the editing station imports and types.
    const std::string customers = scratch_ + "/customers.csv";
    const std::string products = scratch_ + "/products.csv";
    const std::string tender = scratch_ + "/tender.csv";
    const std::string widget = scratch_ + "/widget.csv";
    const std::string part = scratch_ + "/part.txt";
    std::ofstream(part) << "type SP239\nkey Enter\nfield 2 Part edited on screen\nkey F10\nkey "
                           "Esc\n";
    {
        std::ofstream c(customers), p(products);
        for (int i = 0; i < 40; ++i) {
            c << "\"S" << 200 + i << "\",\"Station customer " << i << "\"\r\n";
            p << "\"SP" << 200 + i << "\",\"Station part " << i << "\"\r\n";
        }
        std::ofstream(tender) << "\"CHECK\",\"Check by station two\"\r\n";
        std::ofstream(widget) << "\"WIDGET\",\"Widget changed by station two\"\r\n";
    }
    const auto edits = [&](const std::string& company) {
        return std::vector<std::vector<std::string>>{
            {"import", "--company", company, "10", customers, "--columns", "1,53"},
            {"import", "--company", company, "20", products, "--columns", "1,2"},
            {"--company", company, "--user", "", "--password", "", "--script", part, "122"},
            {"import", "--update", "--company", company, "20", widget, "--columns", "1,2"},
            {"import", "--update", "--company", company, "33", tender, "--columns", "1,2"},
        };
    };
    // bwpos run from `folder` as its working folder; its output to `out`.
    const auto station = [&](const std::string& folder, const std::vector<std::string>& args,
                             const std::string& out) {
        fs::create_directories(folder);
        std::string command = "cd " + bwpstest::ShellQuote(folder) + " && " +
                              bwpstest::ShellQuote(program_ + "/bwpos");
        for (const std::string& a : args)
            command += " " + bwpstest::ShellQuote(a);
        command += " </dev/null >>" + bwpstest::ShellQuote(out) + " 2>&1";
        const int raw = std::system(command.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    };

    // One after the other on the local company.
    const std::string localOut = scratch_ + "/local.txt";
    ASSERT_EQ(station(scratch_ + "/one", {"demo", local}, localOut), 0)
        << bwpstest::ReadFileText(localOut);
    for (const auto& args : edits(local))
        ASSERT_EQ(station(scratch_ + "/one", args, localOut), 0)
            << bwpstest::ReadFileText(localOut);

    // At the same time on the server company.
    const std::string postOut = scratch_ + "/post.txt", editOut = scratch_ + "/edit.txt";
    int posting = -1;
    std::vector<int> editing;
    std::thread poster([&] {
        posting = station(scratch_ + "/station1", {"demo", remote}, postOut);
    });
    // The widget the posting sells is changed once the demo has stored it,
    // while its sales are being posted.
    const std::string stock = scratch_ + "/stock.csv";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline &&
           (Bwpos({"export", "--company", remote, "20", stock, "--columns", "1"}).status != 0 ||
            bwpstest::ReadFileText(stock).find("\"WIDGET\"") == std::string::npos))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (const auto& args : edits(remote))
        editing.push_back(station(scratch_ + "/station2", args, editOut));
    poster.join();
    const std::string posted = bwpstest::ReadFileText(postOut);
    EXPECT_EQ(posting, 0) << posted;
    EXPECT_NE(posted.find("Posting the sales (command 206)"), std::string::npos) << posted;
    EXPECT_EQ(editing, std::vector<int>(5, 0)) << bwpstest::ReadFileText(editOut);

    // The books (chart with its totals, ledger transactions and lines,
    // open invoices, the sales and their flags) and the edited records.
    // A ledger line's number tells in which batch its account's line was
    // made or changed side, and a batch holds what 50 ms brought: the lines
    // are compared by everything else, in their order by account and side.
    struct File {
        const char* number;
        const char* what;
        const char* columns;
    };
    const File files[] = {
        {"1", "accounts", nullptr},
        {"12", "ledger lines", "1,2,4,5,6,7,8"},
        {"13", "ledger transactions", nullptr},
        {"3", "open invoices", nullptr},
        {"36", "sales", nullptr},
        {"20", "products", nullptr},
        {"10", "customers", nullptr},
        {"33", "tenders", nullptr},
    };
    const auto exported = [&](const std::string& company, const File& f, const std::string& path) {
        std::vector<std::string> args{"export", "--company", company, f.number, path};
        if (f.columns) {
            args.push_back("--columns");
            args.push_back(f.columns);
        }
        const Outcome o = Bwpos(args);
        EXPECT_EQ(o.status, 0) << f.what << ": " << o.out;
        std::string text = bwpstest::ReadFileText(path);
        if (!f.columns)
            return text;
        std::vector<std::string> rows;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            rows.push_back(text.substr(at, end == std::string::npos ? end : end + 1 - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        std::sort(rows.begin(), rows.end());
        text.clear();
        for (const std::string& r : rows)
            text += r;
        return text;
    };
    for (const File& f : files) {
        const std::string want = exported(local, f, scratch_ + "/want" + f.number + ".csv");
        EXPECT_EQ(exported(remote, f, scratch_ + "/got" + f.number + ".csv"), want) << f.what;
    }
    const std::string changed = bwpstest::ReadFileText(scratch_ + "/got20.csv");
    for (const char* text :
         {"\"Part edited on screen\"", "\"Widget changed by station two\"", "\"Station part 38\""})
        EXPECT_NE(changed.find(text), std::string::npos) << text << "\n" << changed;
    const std::string want = Bwpos({"files", "--company", local}).out;
    EXPECT_EQ(Bwpos({"files", "--company", remote}).out, want);
}

// A posting run whose server goes away in the middle of it (its
// connection dropped by the server, or the server halted) ends with exit
// code 33 and a line that gives the sales posted and the record manager's
// status for a lost session; once the server is there again the next run
// posts the rest. The server is one of this test's own (halting the run's
// shared one would cut the other tests), and the run is held at its first
// ledger write by a lock this test keeps, so that the cut comes inside it.
class LostServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server_ = "/tmp/bwps-pglost-" + std::to_string(::getpid());
        const std::string out = folder_.path() + "/server.txt";
        if (std::system(
                ("bash " + Script() + " start " + server_ + " >" + out + " 2>&1").c_str()) != 0)
            GTEST_SKIP() << "no PostgreSQL server can be started here";
        started_ = true;
        uri_ = "postgresql://postgres@/postgres?host=" + server_;
        program_ = folder_.path() + "/program";
        bwpstest::InstallProgramFolder(program_);
    }
    void TearDown() override
    {
        if (lock_)
            PQfinish(lock_);
        if (started_)
            std::system(("bash " + Script() + " stop " + server_ + " >/dev/null 2>&1").c_str());
    }
    static std::string Script()
    {
        return std::string(BWPS_SOURCE_FOLDER) + "/scripts/pg_test_server.sh";
    }
    void Server(const char* what)
    {
        ASSERT_EQ(std::system(("bash " + Script() + " " + what + " " + server_).c_str()), 0)
            << what;
    }
    // The first value of a statement on the server, "" when none.
    std::string Value(const std::string& sql)
    {
        PGconn* c = PQconnectdb(uri_.c_str());
        std::string value;
        if (PQstatus(c) == CONNECTION_OK) {
            PGresult* r = PQexec(c, sql.c_str());
            if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
                value = PQgetvalue(r, 0, 0);
            PQclear(r);
        }
        PQfinish(c);
        return value;
    }
    // Holds the ledger's transactions file of the company (no write to it
    // goes through until Release).
    void HoldLedger(const std::string& schema)
    {
        const std::string table =
            Value("SELECT tbl FROM " + schema + ".rm_files WHERE name = 'BPOSGLTH.DB'");
        ASSERT_FALSE(table.empty());
        lock_ = PQconnectdb(uri_.c_str());
        ASSERT_EQ(PQstatus(lock_), CONNECTION_OK);
        PGresult* r =
            PQexec(lock_, ("BEGIN; LOCK TABLE " + schema + "." + table + " IN SHARE MODE").c_str());
        ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(lock_);
        PQclear(r);
    }
    void Release()
    {
        PQfinish(lock_);
        lock_ = nullptr;
    }
    // The server process of a program that waits for the held ledger, once
    // it waits; "" after 60 s.
    std::string Waiting()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string pid = Value(
                "SELECT pid FROM pg_stat_activity WHERE application_name LIKE 'recman %' AND "
                "wait_event_type = 'Lock'");
            if (!pid.empty())
                return pid;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "";
    }
    // bwpos with `args` in a thread of its own; its output to `out`.
    std::thread Run(const std::vector<std::string>& args, const std::string& out, int& status)
    {
        std::string command = bwpstest::ShellQuote(program_ + "/bwpos");
        for (const std::string& a : args)
            command += " " + bwpstest::ShellQuote(a);
        command += " </dev/null >" + bwpstest::ShellQuote(out) + " 2>&1";
        return std::thread([command, &status] {
            const int raw = std::system(command.c_str());
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        });
    }

    bwpstest::ScratchFolder folder_{"lostserver"};
    std::string server_, uri_, program_;
    bool started_ = false;
    PGconn* lock_ = nullptr;
};

TEST_F(LostServerTest, APostingRunThatLosesItsServerExits33WithThePostedCounts)
{
    struct Case {
        const char* name;
        bool halt;
    };
    const Case cases[] = {{"its connection dropped", false}, {"the server halted", true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string company = folder_.path() + "/shop" + std::to_string(n);
        const std::string schema = "lost" + std::to_string(n);
        ++n;
        const bwpstest::ProgramRun made =
            bwpstest::RunBwpos(program_, {"create-company", company, "Shop " + std::to_string(n),
                                          "--server", uri_, "--schema", schema});
        ASSERT_EQ(made.status, 0) << made.out;

        // The demo stores a day of sales; its posting is cut at once, so
        // that they stay to be posted.
        HoldLedger(schema);
        int demoStatus = -1;
        std::thread demo = Run({"demo", company}, folder_.path() + "/demo.txt", demoStatus);
        const std::string demoWaits = Waiting();
        EXPECT_FALSE(demoWaits.empty());
        Value("SELECT pg_terminate_backend(" + demoWaits + ")");
        demo.join();
        ASSERT_EQ(
            Value("SELECT count(*) FROM " + schema + "." +
                  Value("SELECT tbl FROM " + schema + ".rm_files WHERE name = 'BPOSGLTH.DB'")),
            "0")
            << "the demo's posting wrote nothing";

        // The posting run, cut while it waits for the ledger.
        const std::string script = folder_.path() + "/post.txt";
        std::ofstream(script) << "key F10\nanswer Continue\n";
        const std::string out = folder_.path() + "/post.txt.out";
        int status = -1;
        std::thread run =
            Run({"--company", company, "--user", "", "--password", "", "--script", script, "206"},
                out, status);
        const std::string waits = Waiting();
        ASSERT_FALSE(waits.empty());
        if (c.halt)
            Server("halt");
        else
            Value("SELECT pg_terminate_backend(" + waits + ")");
        run.join();
        const std::string said = bwpstest::ReadFileText(out);
        EXPECT_EQ(status, 33) << said;
        EXPECT_NE(said.find("sales posted: 0 of "), std::string::npos) << said;
        // the line says why: the sale at hand (whichever the run had
        // reached), the step that failed and the record manager's status
        // for a lost session
        const size_t line = said.find("bwpos: command 206");
        ASSERT_NE(line, std::string::npos) << said;
        const std::string why = said.substr(line, said.find('\n', line) - line);
        const std::string rest = "the rest stay unposted; sale ";
        const size_t sale = why.find(rest + "00000010");
        ASSERT_NE(sale, std::string::npos) << said;
        EXPECT_EQ(why.find(": Error on creating the run's ledger transaction. (record-manager "
                           "error 95 on ",
                           sale),
                  sale + rest.size() + 10)  // a sale number has ten digits
            << said;

        // Back again: the next run posts them.
        if (c.halt)
            Server("resume");
        Release();
        const bwpstest::ProgramRun again = bwpstest::RunBwpos(
            program_,
            {"--company", company, "--user", "", "--password", "", "--script", script, "206"});
        EXPECT_EQ(again.status, 0) << again.out;
        EXPECT_NE(
            Value("SELECT count(*) FROM " + schema + "." +
                  Value("SELECT tbl FROM " + schema + ".rm_files WHERE name = 'BPOSGLTH.DB'")),
            "0")
            << "the ledger holds the sales posted";
    }
}

}  // namespace
