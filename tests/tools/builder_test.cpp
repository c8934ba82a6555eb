// The written base folder, read back through the record manager the way the
// session reads it: key definitions by name, data files created from them,
// message lines by number.
#include "bwps/records/items.h"
#include "catalogue_fixture.h"

#include "builder.h"
#include "fx.h"
#include "table_error.h"

#include <recman.h>
#include <recman_testing.h>

#include <gtest/gtest.h>

#include <unistd.h>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using namespace basefiles;

namespace {

// Fixture that builds one program folder in a fresh temporary directory, once for the whole suite.
// Every test reads that shared folder. Tests that create or rebuild files work in their own
// subfolders or copies ("data", "in-code", "keyfile-copy", "again", "kept"), so the shared base
// folder is left as built.
class BaseFilesFolder : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp replaces the trailing XXXXXX in place, so after the call pattern holds the name
        // of the directory it created, which program_ keeps.
        char pattern[] = "/tmp/basefiles-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        program_ = pattern;
        // Loaded from the table folder named by BWPS_BASEFILES_TABLES and held through a static
        // pointer; TearDownTestSuite deletes it.
        tables_ = new Tables(LoadTables(BWPS_BASEFILES_TABLES));
        // Builds the program folders once. Every test below relies on what this wrote under
        // program_, chiefly the RAZAVUR base folder and ROVAZERI.
        BuildProgramFolders(*tables_, program_.string());
    }
    static void TearDownTestSuite()
    {
        // Resets the record manager, as TearDown does after each test, before the tables and the
        // temporary tree are released.
        RecmanReset();
        delete tables_;
        tables_ = nullptr;
        // The error_code overload of remove_all reports a failed removal through ec instead of
        // throwing out of the suite teardown.
        std::error_code ec;
        fs::remove_all(program_, ec);
    }
    // Runs after every test, including one stopped by a failed ASSERT before it reached its
    // BtrCloseFile call.
    void TearDown() override { RecmanReset(); }

    // The base folder inside the program folder. The tests also check that its siblings
    // RAZAVUR.new and RAZAVUR.old are absent.
    static fs::path Base() { return program_ / "RAZAVUR"; }

    static uint16_t Open(const fs::path& path)
    {
        uint16_t handle = 0;
        // A failed open counts as a nonfatal failure that names the path. The handle is still
        // returned, 0 if the call never set it, and the test goes on with it.
        EXPECT_EQ(BtrOpenFile(&handle, path.c_str(), 0, 0), 0) << path;
        return handle;
    }

    // The stored segments of a file: get-greater-or-equal on the name, then
    // get-next while the name stays the same (compared without case).
    static std::vector<TagKeyDefinition> ReadSpecs(uint16_t keyFile, const std::string& searchKey)
    {
        std::vector<TagKeyDefinition> found;
        // The search key sits at the start of a zeroed 255-byte buffer, so every byte after the
        // name is NUL.
        char key[255] = {};
        std::memcpy(key, searchKey.data(), searchKey.size());
        TagKeyDefinition r;
        // Get-greater-or-equal lands on the first record whose key is not below the name. When a
        // file has no stored segments, it lands on the next file's first segment, which sameName
        // rejects, leaving the result empty.
        int status = BtrGet(B_GET_GE, keyFile, key, &r, sizeof r);
        auto sameName = [&](const TagKeyDefinition& d) {
            // Only bytes 0 to 14 are compared, so byte 15 may be a blank or a NUL. searchKey must
            // hold at least 15 characters; Padded16 gives 16.
            for (size_t i = 0; i < 15; ++i)
                if (std::toupper(static_cast<unsigned char>(d.FileName[i])) !=
                    std::toupper(static_cast<unsigned char>(searchKey[i])))
                    return false;
            return true;
        };
        // The loop ends either on a record of another name, with status still 0, or at the end of
        // the file.
        while (status == 0 && sameName(r)) {
            found.push_back(r);
            status = BtrGet(B_GET_NEXT, keyFile, key, &r, sizeof r);
        }
        // Any status other than these two is a read error.
        EXPECT_TRUE(status == 0 || status == B_END_OF_FILE) << status;
        return found;
    }

    // Shared by every test. Set in SetUpTestSuite, released in TearDownTestSuite.
    static fs::path program_;
    static Tables* tables_;
};

fs::path BaseFilesFolder::program_;
Tables* BaseFilesFolder::tables_ = nullptr;

std::string Padded16(const std::string& name)
{
    // Blank-pads to 16 characters; for example "BPOSKEY.DB" (10 characters) gets 6 blanks. The
    // name must not be longer than 16.
    return name + std::string(16 - name.size(), ' ');
}

}  // namespace

TEST_F(BaseFilesFolder, HoldsEveryFileThatTheBaseFolderCheckLooksFor)
{
    // Every catalogue entry of kind 0 must be in the base folder, except catalogue numbers 85, 86
    // and 100, which are skipped.
    for (const CatalogueEntry& e : kCatalogue) {
        if (e.kind != 0 || e.number == 85 || e.number == 86 || e.number == 100)
            continue;
        EXPECT_TRUE(fs::exists(Base() / e.name)) << e.name;
    }
    // The company list, stations and cash drawers are created by the program.
    for (const char* absent : {"BPOSCID.DB", "BPOSSTN.DB", "BPOSDRWR.DB"})
        EXPECT_FALSE(fs::exists(Base() / absent));
    // The second folder the build writes beside RAZAVUR.
    EXPECT_TRUE(fs::exists(program_ / "ROVAZERI" / "WBWPOCOL.DB"));
    // After a successful build, no RAZAVUR.new or RAZAVUR.old folder remains beside the base
    // folder.
    EXPECT_FALSE(fs::exists(program_ / "RAZAVUR.new"));
    EXPECT_FALSE(fs::exists(program_ / "RAZAVUR.old"));
}

TEST_F(BaseFilesFolder, HoldsTheSeedFilesThatCompanyCreationCopies)
{
    // Catalogue numbers start at 1, so number n is kCatalogue[n - 1]; for example, 1 reads
    // kCatalogue[0].
    for (int number : {1, 7, 28, 27, 71, 16})
        EXPECT_TRUE(fs::exists(Base() / kCatalogue[number - 1].name)) << number;
    for (const char* name :
         {"bposrfld.db", "bposrtxt.db", "bposrhed.db", "bposqcol.db", "bposqexp.db", "bposqhed.db",
          "CUSTOMER.IPT", "PRODUCT.IPT", "SERVICE.IPT", "PROMO.IPT"})
        EXPECT_TRUE(fs::exists(Base() / name)) << name;

    // The weight unit "gm" is there, found whatever the case typed.
    uint16_t handle = Open(Base() / "BPOSWUNI.DB");
    // The weight-unit file holds exactly one record.
    EXPECT_EQ(BtrGetRecordCount(handle), 1);
    // Both spellings must find the same stored record, whose code stays in lower case.
    for (const char* code : {"gm", "GM"}) {
        char key[255] = {};
        // Only the two code bytes are copied; the rest of the key stays NUL.
        std::memcpy(key, code, 2);
        WeightUnitRecord record{};
        ASSERT_EQ(BtrGet(B_GET_EQUAL, handle, key, &record, sizeof record), 0) << code;
        EXPECT_STREQ(record.code, "gm");
        EXPECT_STREQ(record.description, "Grams");
        EXPECT_EQ(record.isDefault, 'N');
    }
    EXPECT_EQ(BtrCloseFile(handle), 0);
}

TEST_F(BaseFilesFolder, KeyDefinitionsReadBackByNameInSegmentOrder)
{
    uint16_t keyFile = Open(Base() / "BPOSKEY.DB");
    for (const FileKeys& file : tables_->keys.files) {
        if (!file.inKeyFile)
            continue;
        // AccountingName turns the table's file name into the name the key file stores it under.
        std::string name = AccountingName(file.name);
        // The segments the key file must hold for this file, in segment order.
        std::vector<TagKeySegment> expected = FileSegmentSpecs(file);
        // Blank padded to 16, as the session searches; NUL at byte 15, as
        // the secured-function load writes; and in lower case.
        std::string nulEnded = Padded16(name);
        // ReadSpecs compares only bytes 0 to 14, so this spelling must still match.
        nulEnded[15] = '\0';
        std::string lower = Padded16(name);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // All three spellings must return the same segments, in the same order.
        for (const std::string& search : {Padded16(name), nulEnded, lower}) {
            std::vector<TagKeyDefinition> stored = ReadSpecs(keyFile, search);
            ASSERT_EQ(stored.size(), expected.size()) << name;
            for (size_t i = 0; i < stored.size(); ++i) {
                // Segment numbers count from 0 in the order get-next returns them.
                EXPECT_EQ(stored[i].SegmentNumber, static_cast<int16_t>(i)) << name;
                // A byte-for-byte comparison of the whole stored segment with the expected one.
                EXPECT_EQ(std::memcmp(&stored[i].Segment, &expected[i], sizeof(TagKeySegment)), 0)
                    << name << " segment " << i;
            }
        }
    }
    // A screen-resource name finds nothing of its own.
    char key[255] = {};
    // The 11-character name, blank-padded to 16 like the other searches.
    std::memcpy(key, "BWARSC1.DAT     ", 16);
    TagKeyDefinition r;
    // Get-greater-or-equal returns either the next record in key order or a non-zero status such
    // as end of file. The test fails only if the record found carries this name.
    int status = BtrGet(B_GET_GE, keyFile, key, &r, sizeof r);
    if (status == 0) {
        EXPECT_NE(std::string(r.FileName, 11), "BWARSC1.DAT");
    }
    EXPECT_EQ(BtrCloseFile(keyFile), 0);
}

TEST_F(BaseFilesFolder, EveryStoredFileCanBeCreatedWithItsRecordLengthAndKeys)
{
    uint16_t keyFile = Open(Base() / "BPOSKEY.DB");
    // Files created here go into a "data" subfolder, not into the base folder.
    fs::path data = program_ / "data";
    fs::create_directories(data);
    for (const FileKeys& file : tables_->keys.files) {
        if (!file.inKeyFile)
            continue;
        std::vector<TagKeyDefinition> stored =
            ReadSpecs(keyFile, Padded16(AccountingName(file.name)));
        ASSERT_FALSE(stored.empty()) << file.name;
        std::vector<TagKeySegment> segments;
        for (const TagKeyDefinition& d : stored)
            segments.push_back(d.Segment);
        // The number of segments read back, kept before the padding below changes the vector's
        // size.
        const size_t segmentCount = segments.size();
        // Passed in a cleared 1536-byte buffer, as data-file creation does.
        TagKeySegment zero;
        std::memset(&zero, 0, sizeof zero);
        // Fills the vector out to 1536 bytes' worth of segments with zeroed entries. For example,
        // with a 16-byte TagKeySegment, that is 96 entries.
        segments.resize(1536 / sizeof(TagKeySegment), zero);
        // The specification as data-file creation builds it: the number of
        // segments at byte 4, variable length for the general settings and
        // report-text files.
        TagFileSpec spec;
        std::memset(&spec, 0, sizeof spec);
        spec.RecordLength = static_cast<uint16_t>(file.recordLength);
        spec.PageSize = static_cast<uint16_t>(file.pageSize);
        // KeyCount receives the number of segments read back. The stat check below compares byte 4
        // with the number of keys in the table row.
        spec.KeyCount = static_cast<uint8_t>(segmentCount);
        // These are file numbers from the table row, not catalogue indexes.
        if (file.fileNumber == 31 || file.fileNumber == 82)
            spec.Flags = FF_VARIABLE;
        fs::path path = data / (std::to_string(file.fileNumber) + "_" + file.name);
        ASSERT_EQ(BtrCreateFile(path.c_str(), &spec, segments.data()), 0) << file.name;

        uint16_t handle = Open(path);
        alignas(8) unsigned char stat[RECMAN_STAT_BUFFER] = {};
        ASSERT_EQ(BtrStat(handle, stat), 0) << file.name;
        uint16_t recordLength;
        // The record length sits in the first two bytes of the stat buffer and is copied in host
        // byte order.
        std::memcpy(&recordLength, stat, 2);
        EXPECT_EQ(recordLength, file.recordLength) << file.name;
        EXPECT_EQ(stat[4], file.keys.size()) << file.name;
        EXPECT_EQ(BtrCloseFile(handle), 0);
    }
    EXPECT_EQ(BtrCloseFile(keyFile), 0);
}

TEST_F(BaseFilesFolder, FilesCreatedInCodeTakeTheirRowsAsTheyStand)
{
    // Every row the key file leaves out (screen resources, files outside
    // the catalogue, the accounting side's files), created from the row
    // itself: the record manager keeps each segment as given.
    fs::path data = program_ / "in-code";
    fs::create_directories(data);
    int created = 0;
    for (const FileKeys& file : tables_->keys.files) {
        if (file.inKeyFile)
            continue;
        // The post-increment names the files f0.db, f1.db and so on, so each row gets its own
        // path.
        fs::path path = data / ("f" + std::to_string(created++) + ".db");
        ASSERT_NO_THROW(CreateFromTable(file, path.string())) << file.name;
        uint16_t handle = Open(path);
        alignas(8) unsigned char stat[RECMAN_STAT_BUFFER] = {};
        ASSERT_EQ(BtrStat(handle, stat), 0) << file.name;
        // Stat layout as read here: bytes 0 and 1 hold the record length (low byte first), byte 4
        // the key count, byte 10 the file flags, and segment i starts at byte 16 + 16 * i.
        EXPECT_EQ(stat[0] | stat[1] << 8, file.recordLength) << file.name;
        EXPECT_EQ(stat[4], file.keys.size()) << file.name;
        // The variable-length flag must match the row's variable column.
        EXPECT_EQ((stat[10] & FF_VARIABLE) != 0, file.variable) << file.name;
        std::vector<TagKeySegment> expected = FileSegmentSpecs(file);
        for (size_t i = 0; i < expected.size(); ++i) {
            TagKeySegment got;
            // Only position, length, flags and type are compared, not the whole segment.
            std::memcpy(&got, stat + 16 + 16 * i, sizeof got);
            EXPECT_EQ(got.Position, expected[i].Position) << file.name << " segment " << i;
            EXPECT_EQ(got.Length, expected[i].Length) << file.name << " segment " << i;
            EXPECT_EQ(got.Flags, expected[i].Flags) << file.name << " segment " << i;
            EXPECT_EQ(got.Type, expected[i].Type) << file.name << " segment " << i;
        }
        EXPECT_EQ(BtrCloseFile(handle), 0);
    }
    // BWBCALRT.DB must be among the rows outside the catalogue.
    EXPECT_NE(tables_->keys.findUncatalogued("BWBCALRT.DB"), nullptr);
}

TEST_F(BaseFilesFolder, TheKeyFileRefusesASegmentStoredTwice)
{
    fs::path copy = program_ / "keyfile-copy";
    fs::create_directories(copy);
    // The record manager's file may have companions beside it: copy them all.
    for (const fs::directory_entry& e : fs::directory_iterator(Base()))
        if (e.path().filename().string().rfind("BPOSKEY.DB", 0) == 0)
            fs::copy_file(e.path(), copy / e.path().filename());
    uint16_t handle = Open(copy / "BPOSKEY.DB");
    // Built from the same tables as the written key file, so every one of these records is already
    // stored.
    std::vector<TagKeyDefinition> records = BuildKeyFileRecords(tables_->keys);
    ASSERT_FALSE(records.empty());
    // The middle record; ASSERT_FALSE above ensures the index is valid.
    TagKeyDefinition again = records[records.size() / 2];
    char key[255] = {};
    // The key buffer is left zeroed; the insert takes its key from the record itself.
    EXPECT_EQ(BtrWrite(B_INSERT, handle, key, &again, sizeof again), B_DUPLICATE_KEY);
    // In lower case it is the same name.
    for (char& c : again.FileName)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(BtrWrite(B_INSERT, handle, key, &again, sizeof again), B_DUPLICATE_KEY);
    // The next segment number of the same file is accepted.
    again.SegmentNumber = 90;
    EXPECT_EQ(BtrWrite(B_INSERT, handle, key, &again, sizeof again), 0);
    // The count grows by exactly one, so neither refused insert added a record.
    EXPECT_EQ(BtrGetRecordCount(handle), static_cast<int>(records.size()) + 1);
    EXPECT_EQ(BtrCloseFile(handle), 0);
}

TEST_F(BaseFilesFolder, MessagesReadBackLineByLine)
{
    uint16_t handle = Open(Base() / "WBPSRSC5.DAT");
    for (const Message& m : tables_->messages.messages) {
        // The key is the message number followed by 0. The record found there holds the title, and
        // the records after it with the same number hold the lines.
        uint16_t key[2] = {static_cast<uint16_t>(m.number), 0};
        MessageRecord r;
        ASSERT_EQ(BtrGet(B_GET_EQUAL, handle, key, &r, sizeof r), 0) << m.number;
        EXPECT_EQ(std::string(r.Text), m.title);
        std::vector<std::string> lines;
        int status;
        // get-next reuses key as its position buffer and stops at the first record of another
        // message number.
        while ((status = BtrGet(B_GET_NEXT, handle, key, &r, sizeof r)) == 0 &&
               r.Number == m.number)
            lines.push_back(r.Text);
        // Every message is followed by another record.
        ASSERT_EQ(status, 0) << m.number;
        std::vector<std::string> expected = m.lines;
        // The button text is stored as one extra last line, preceded by a blank.
        if (!m.buttons.empty())
            expected.push_back(" " + m.buttons);
        EXPECT_EQ(lines, expected) << m.number;
    }
    EXPECT_EQ(BtrCloseFile(handle), 0);
}

TEST_F(BaseFilesFolder, ScreenResourceFilesHoldTheirRecordsInKeyOrder)
{
    // Indexed by catalogue number, as expected[e.number] below shows.
    auto expected = BuildResourceRecords(tables_->resources);
    for (const CatalogueEntry& e : kCatalogue) {
        // Only catalogue numbers 90 to 95 are read, skipping 94.
        if (e.number < 90 || e.number > 95 || e.number == 94)
            continue;
        uint16_t handle = Open(Base() / e.name);
        std::vector<FxResourceRecord> stored;
        FxResourceRecord r;
        char key[255] = {};
        int status = BtrGet(B_GET_FIRST, handle, key, &r, sizeof r);
        while (status == 0) {
            // Each record read must report the resource record length.
            EXPECT_EQ(BtrCall218(handle), FX_RES_RECORD_LENGTH);
            stored.push_back(r);
            status = BtrGet(B_GET_NEXT, handle, key, &r, sizeof r);
        }
        // The scan must end at end of file, not on another error.
        EXPECT_EQ(status, B_END_OF_FILE);
        ASSERT_EQ(stored.size(), expected[e.number].size()) << e.name;
        for (size_t i = 0; i < stored.size(); ++i)
            EXPECT_EQ(std::memcmp(&stored[i], &expected[e.number][i], sizeof r), 0)
                << e.name << " record " << i;
        EXPECT_EQ(BtrCloseFile(handle), 0);
    }
    // Makes sure file 90 had records, so the comparisons above did not pass on empty files.
    EXPECT_FALSE(expected[90].empty());
}

TEST_F(BaseFilesFolder, TheFrameworkLoadsTheScreenResourceFiles)
{
    std::string base = Base().string();
    // Both calls take the base folder path and the file names inside it, and each must return 0.
    EXPECT_EQ(FxOpenStringFiles(base.c_str(), "WBPSRSC1.DAT", "WBPSRSC2.DAT"), 0);
    EXPECT_EQ(FxOpenScreenFiles(base.c_str(), "WBPSRSC3.DAT", "WBPSRSC4.DAT", "WBPSRSC6.DAT"), 0);
    // The extra keys of the company list.
    char* lines[8] = {};
    int width = 0, count = 0;
    // Loads list 323 into at most 8 line pointers and sets width and count. The lines are freed
    // with FxTextListFree and the framework is reset with FxReset afterwards.
    ASSERT_EQ(FxTextListLoad(323, lines, &width, &count, 8), 0);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(lines[0],
                 "\x18"
                 "F8,Set Default,1,0,0,0,");
    FxTextListFree(lines);
    FxReset();
}

TEST_F(BaseFilesFolder, BaseRecordFilesOpenWithTheirCatalogueLength)
{
    // Catalogue numbers again, looked up 1-based.
    for (int number : {87, 96, 98, 99}) {
        const CatalogueEntry& e = kCatalogue[number - 1];
        uint16_t handle = Open(Base() / e.name);
        alignas(8) unsigned char stat[RECMAN_STAT_BUFFER] = {};
        ASSERT_EQ(BtrStat(handle, stat), 0) << e.name;
        uint16_t recordLength;
        std::memcpy(&recordLength, stat, 2);
        EXPECT_EQ(recordLength, e.recordLength) << e.name;
        // Catalogue number 87 holds one record, 96 one per secured function, 98 one per
        // form-variable record, and 99 none.
        const long expected = number == 87   ? 1
                              : number == 96 ? static_cast<long>(tables_->secured.functions.size())
                              : number == 98
                                  ? static_cast<long>(tables_->formVariables.records.size())
                                  : 0;
        EXPECT_EQ(BtrGetRecordCount(handle), expected) << e.name;
        EXPECT_EQ(BtrCloseFile(handle), 0);
    }
}

// The secured functions read back as the group check reads them: by the
// command number of key 1, each command's one function and its right.
TEST_F(BaseFilesFolder, SecuredFunctionsReadBackByTheirCommand)
{
    uint16_t handle = Open(Base() / "BPOSGEN2.DB");
    // Selects key 1, so the equal-gets below search by command number.
    ASSERT_EQ(BtrSetDefaults(handle, 1, -1), 0);
    struct Case {
        int16_t command;
        int16_t right;
        const char* name;
    };
    const Case cases[] = {
        {120, 14, "Customers: open and add"},
        {122, 15, "Products: open and add"},
        {102, 1, "System date"},
        {206, 163, "Post sales"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        SecuredFunctionRecord f{};
        uint8_t key[256] = {};
        // The command's two bytes, in host order, at the start of the key.
        std::memcpy(key, &c.command, sizeof c.command);
        ASSERT_EQ(BtrGet(B_GET_EQUAL, handle, key, &f, sizeof f), 0);
        // Unary + promotes the field to int, so a failure prints it as a number.
        EXPECT_EQ(+f.Right, c.right);
        // The flag index is one below the right; for example, right 14 gives 13.
        EXPECT_EQ(+f.FlagIndex, c.right - 1);
        // Only the first strlen(c.name) bytes of Name are compared, so whatever follows the
        // expected text is not checked.
        EXPECT_EQ(std::string(f.Name, std::strlen(c.name)), c.name);
    }
    EXPECT_EQ(BtrCloseFile(handle), 0);
}

TEST_F(BaseFilesFolder, AFailedRunLeavesThePreviousFoldersInPlace)
{
    fs::path program = program_ / "again";
    // A first good build in its own subfolder, whose key file size the failed run must leave
    // unchanged.
    BuildProgramFolders(*tables_, program.string());
    auto before = fs::file_size(program / "RAZAVUR" / "BPOSKEY.DB");

    Tables broken = *tables_;
    // Without the row for file number 94, the build must throw BuildError.
    std::erase_if(broken.keys.files, [](const FileKeys& f) { return f.fileNumber == 94; });
    EXPECT_THROW(BuildProgramFolders(broken, program.string()), BuildError);
    // After the failure, the earlier RAZAVUR is still in place, no RAZAVUR.new is left, and the
    // key file keeps its size.
    EXPECT_TRUE(fs::exists(program / "RAZAVUR" / "WBPSRSC5.DAT"));
    EXPECT_FALSE(fs::exists(program / "RAZAVUR.new"));
    EXPECT_EQ(fs::file_size(program / "RAZAVUR" / "BPOSKEY.DB"), before);

    // A good run afterwards replaces the folder.
    BuildProgramFolders(*tables_, program.string());
    // The second good build over the same folder also leaves WBPSRSC5.DAT in place.
    EXPECT_TRUE(fs::exists(program / "RAZAVUR" / "WBPSRSC5.DAT"));
}

TEST_F(BaseFilesFolder, ARebuildKeepsTheFilesTheProgramWrote)
{
    fs::path program = program_ / "kept";
    BuildProgramFolders(*tables_, program.string());
    // The company list and a form that the program wrote, and a changed
    // copy of a shipped file.
    {
        // The temporary stream is flushed and closed at the end of the statement.
        std::ofstream(program / "RAZAVUR" / "BPOSCID.DB") << "company list";
    }
    fs::create_directories(program / "RAZAVUR" / "FORMS");
    {
        std::ofstream(program / "RAZAVUR" / "FORMS" / "RECEIPT.FMT") << "form";
    }
    {
        std::ofstream(program / "RAZAVUR" / "WBPSDTL.HLP") << "old help";
    }

    // The second build over the existing folder.
    BuildProgramFolders(*tables_, program.string());
    auto read = [](const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read(program / "RAZAVUR" / "BPOSCID.DB"), "company list");
    EXPECT_EQ(read(program / "RAZAVUR" / "FORMS" / "RECEIPT.FMT"), "form");
    // The shipped help file is written again, while the company list and the form, which are not
    // shipped files, keep their contents.
    EXPECT_NE(read(program / "RAZAVUR" / "WBPSDTL.HLP"), "old help");
}

TEST(BaseFilesProgram, RejectsAMalformedTableNamingFileAndLine)
{
    char pattern[] = "/tmp/basefiles-bad-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path dir = pattern;
    // messages.txt is copied as shipped, so keys.txt is the table that is refused.
    fs::copy_file(fs::path(BWPS_BASEFILES_TABLES) / "messages.txt", dir / "messages.txt");
    {
        std::ofstream keys(dir / "keys.txt");
        keys << "| F# | name | len | page | var | kf | k | segments | U/D | M | evidence |\n"
                "| 88 | BPOSKEY.DB | 36 | 4096 | | Y | 0 | (0,15,cx) | D | Y | |\n";
    }
    try {
        LoadTables(dir.string());
        ADD_FAILURE() << "accepted";
    } catch (const TableError& e) {
        EXPECT_EQ(e.source(), (dir / "keys.txt").string());
        EXPECT_EQ(e.line(), 2);
    }
    // LoadTables alone creates no base folder in the table directory.
    EXPECT_FALSE(fs::exists(dir / "RAZAVUR"));
    fs::remove_all(dir);
}
