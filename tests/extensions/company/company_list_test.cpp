// The company list: creation, the older names and layout, adding, the
// default mark, and opening a company from it.
#include "tests/extensions/company/fixture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "bwps/catalogue.h"
#include "bwps/records.h"
#include "bwps/screens.h"
#include "bwps/session.h"
#include "bwps/versions.h"
#include "fx.h"

namespace fs = std::filesystem;

namespace companytest {
namespace {

class CompanyListTest : public CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        Start("");
    }
    std::string ListPath() { return base() + "/BPOSCID.DB"; }

    // A list of the older release (60-byte records) at the path.
    void WriteOldList(const std::string& path, const std::vector<TagCompanyIdOld>& records)
    {
        // The file spec is packed by hand: the record length of 60 goes in the first two bytes and
        // the page size of 4096 in the next two, in host byte order. The key spec describes a
        // one-byte key at position 1, with duplicates allowed so that several records may share
        // that byte.
        unsigned char fileSpec[16] = {};
        uint16_t length = 60, page = 4096;
        std::memcpy(fileSpec, &length, 2);
        std::memcpy(fileSpec + 2, &page, 2);
        fileSpec[4] = 1;
        unsigned char key[16] = {};
        uint16_t position = 1, keyLength = 1, flags = KF_DUPLICATES | KF_MODIFIABLE;
        std::memcpy(key, &position, 2);
        std::memcpy(key + 2, &keyLength, 2);
        std::memcpy(key + 4, &flags, 2);
        ASSERT_EQ(BtrCreateFile(path.c_str(), fileSpec, key), 0);
        uint16_t handle = 0;
        ASSERT_EQ(BtrOpenFile(&handle, path.c_str(), 0, 0), 0);
        // Each record is inserted as a copy. The zeroed 64-byte key buffer gives the insert room
        // to write the key back.
        for (TagCompanyIdOld r : records) {
            char k[64] = {};
            ASSERT_EQ(BtrWrite(B_INSERT, handle, k, &r, sizeof r), 0);
        }
        BtrCloseFile(handle);
    }

    // Builds one record in the older layout. The record starts zeroed and strncpy stops one byte
    // short of each field, so a name or folder that fills the field is cut and still ends in a
    // terminator. The date goes into Value, and after conversion it is read back as Date.
    static TagCompanyIdOld Old(char flag, const char* name, const char* folder, int32_t date)
    {
        TagCompanyIdOld r{};
        r.Status = flag;
        std::strncpy(r.CompanyId, name, sizeof r.CompanyId - 1);
        std::strncpy(r.Folder, folder, sizeof r.Folder - 1);
        r.Value = date;
        return r;
    }
};

// With no list file, the first open creates an empty list and reports created 1. The handle is
// closed before the second open, so that open finds the file that now exists and reports created
// 0.
TEST_F(CompanyListTest, MissingListIsCreatedEmpty)
{
    uint16_t handle = 0;
    int created = 0;
    ASSERT_EQ(OpenCompanyList(&handle, base().c_str(), 0, &created), 0);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(BtrGetRecordCount(handle), 0);
    BtrCloseFile(handle);
    ASSERT_EQ(OpenCompanyList(&handle, base().c_str(), 0, &created), 0);
    EXPECT_EQ(created, 0);
    BtrCloseFile(handle);
}

// Each older name is tried in turn. The current list is removed first, so the only list present is
// the older one and the first pass leaves nothing behind for the second. After the open, the older
// file and the CID10.TMP work file are gone. The list now has 168-byte records that keep the
// order, status, name, folder and date of the 60-byte records.
TEST_F(CompanyListTest, ListUnderItsOlderNameIsRenamedAndConverted)
{
    for (const char* older : {"POS5CID.DB", "POS1CID.DB"}) {
        fs::remove(ListPath());
        WriteOldList(base() + "/" + older, {Old('D', "Main Store", "/data/main", 20240105),
                                            Old('N', "Outlet", "/data/outlet", 20240220)});
        uint16_t handle = 0;
        int created = 0;
        ASSERT_EQ(OpenCompanyList(&handle, base().c_str(), 0, &created), 0) << older;
        EXPECT_EQ(created, 0);
        BtrCloseFile(handle);
        EXPECT_FALSE(fs::exists(base() + "/" + older)) << older;
        EXPECT_FALSE(fs::exists(base() + "/CID10.TMP")) << older;
        EXPECT_EQ(StoredRecordLength(ListPath()), 168) << older;

        const auto records = ListRecords();
        ASSERT_EQ(records.size(), 2u) << older;
        EXPECT_EQ(records[0].Status, 'D');
        EXPECT_STREQ(records[0].CompanyId, "Main Store");
        EXPECT_STREQ(records[0].Folder, "/data/main");
        EXPECT_EQ(static_cast<int32_t>(records[0].Date), 20240105);
        EXPECT_STREQ(records[1].CompanyId, "Outlet");
        EXPECT_EQ(static_cast<int32_t>(records[1].Date), 20240220);
    }
}

// When the new list cannot be made, the older list stays where it was, with
// all its records.
TEST_F(CompanyListTest, FailedConversionKeepsTheOldList)
{
    // The older list is written under the current name itself, so the conversion has to replace it
    // in place. The size is taken now to show later that the file was not touched.
    WriteOldList(ListPath(), {Old('D', "Main Store", "/data/main", 20240105)});
    const auto before = fs::file_size(ListPath());
    fs::rename(base() + "/BPOSKEY.DB",
               base() + "/BPOSKEY.KEEP");  // no key definitions: no new list

    uint16_t handle = 0;
    int created = 0;
    // The open fails and leaves no work file. The list keeps its 60-byte layout and its exact
    // size.
    EXPECT_NE(OpenCompanyList(&handle, base().c_str(), 0, &created), 0);
    EXPECT_TRUE(fs::exists(ListPath()));
    EXPECT_FALSE(fs::exists(base() + "/CID10.TMP"));
    EXPECT_EQ(StoredRecordLength(ListPath()), 60);
    EXPECT_EQ(fs::file_size(ListPath()), before);

    // With the key definitions back, the same older list converts on the next open with its one
    // record. This shows that the failed try left nothing in the way of a later one.
    fs::rename(base() + "/BPOSKEY.KEEP", base() + "/BPOSKEY.DB");
    ASSERT_EQ(OpenCompanyList(&handle, base().c_str(), 0, &created), 0);
    BtrCloseFile(handle);
    ASSERT_EQ(ListRecords().size(), 1u);
    EXPECT_STREQ(ListRecords()[0].CompanyId, "Main Store");
}

// Only the first company added gets the default mark 'D'; the later ones get 'N'. The folder given
// with surrounding spaces is stored trimmed. The date is today's date.
TEST_F(CompanyListTest, FirstCompanyIsDefaultAndTheMarkMoves)
{
    uint16_t handle = 0;
    int created = 0;
    ASSERT_EQ(OpenCompanyList(&handle, base().c_str(), 0, &created), 0);
    ASSERT_EQ(AddCompanyToList(handle, "Alpha", "  /data/alpha  "), 0);
    ASSERT_EQ(AddCompanyToList(handle, "Beta", "/data/beta"), 0);
    ASSERT_EQ(AddCompanyToList(handle, "Gamma", "/data/gamma"), 0);
    BtrCloseFile(handle);

    auto records = ListRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].Status, 'D');
    EXPECT_STREQ(records[0].CompanyId, "Alpha");
    EXPECT_STREQ(records[0].Folder, "/data/alpha");
    EXPECT_EQ(static_cast<int32_t>(records[0].Date), FxToday());
    EXPECT_EQ(records[1].Status, 'N');
    EXPECT_EQ(records[2].Status, 'N');

    ASSERT_EQ(OpenCompanyList(&handle, base().c_str(), 0, &created), 0);
    // Gamma is a copy of the record read back from the list. After SetDefaultCompany, exactly one
    // record carries 'D', and it is Gamma.
    CompanyListRecord gamma = records[2];
    EXPECT_EQ(SetDefaultCompany(handle, &gamma), 0);
    BtrCloseFile(handle);
    records = ListRecords();
    int defaults = 0;
    for (const auto& r : records) {
        if (r.Status == 'D') {
            ++defaults;
            EXPECT_STREQ(r.CompanyId, "Gamma");
        }
    }
    EXPECT_EQ(defaults, 1);
}

// A company's folder is listed in UTF-8. A folder an earlier build listed
// in the stored character set (a company copied then) is rewritten in
// UTF-8 the first time the list is opened, and only then; the company then
// opens from the list, and the list shows its folder as it is.
TEST_F(CompanyListTest, AFolderListedInTheStoredSetIsListedInUtf8Once)
{
    // The folder name holds two 2-byte UTF-8 sequences around 't'.
    const std::string copy = Folder("Copie \xC3\xA9t\xC3\xA9");
    ASSERT_TRUE(Create("Copie", copy)) << Transcript();
    CreateListed("Alpha", Folder("alpha"));
    // the folder as the copy screen of an earlier build listed it
    std::string stored = copy;
    // Those 5 bytes are replaced by 3 single-byte characters. This gives the form of the folder
    // that an earlier build would have stored.
    stored.replace(stored.find("\xC3\xA9t\xC3\xA9"), 5, "\xE9t\xE9");
    // Reads each record's folder straight from the list file, first to next until the first
    // non-zero status. No conversion is applied, so the bytes seen are the bytes stored.
    auto rawFolders = [this]() {
        std::vector<std::string> folders;
        uint16_t handle = 0;
        EXPECT_EQ(BtrOpenFile(&handle, ListPath().c_str(), 0, 0), 0);
        char key[256] = {};
        CompanyListRecord r;
        for (int s = BtrGet(B_GET_FIRST, handle, key, &r, sizeof r); s == 0;
             s = BtrGet(B_GET_NEXT, handle, key, &r, sizeof r))
            folders.emplace_back(r.Folder);
        BtrCloseFile(handle);
        return folders;
    };
    {
        uint16_t handle = 0;
        int created = 0;
        ASSERT_EQ(OpenCompanyList(&handle, base().c_str(), 0, &created), 0);
        ASSERT_EQ(AddCompanyToList(handle, "Copie", stored.c_str()), 0);
        BtrCloseFile(handle);
    }
    auto before = rawFolders();
    ASSERT_NE(std::find(before.begin(), before.end(), stored), before.end());
    int count = 0;
    // Reading the list through ReadCompanyIdRecords, with no buffer, is the first open that does
    // the mending. Afterwards the single-byte form is gone and the UTF-8 folder is present.
    // Alpha's folder is left as it was.
    ASSERT_EQ(ReadCompanyIdRecords(base().c_str(), nullptr, 0, &count), 0);
    auto after = rawFolders();
    EXPECT_EQ(std::find(after.begin(), after.end(), stored), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), copy), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), Folder("alpha")), after.end());
    uint16_t handle = 0;
    int created = 0;
    ASSERT_EQ(OpenCompanyList(&handle, base().c_str(), 0, &created), 0);
    {
        // A second mend on the same list changes nothing. The raw folders after it still equal
        // those taken just after the first mend.
        bwps::Table list = bwps::Table::Lent(bwps::FileNo::CompanyIds, handle);
        EXPECT_EQ(MendCompanyListFolders(list), 0);  // nothing left to mend
    }
    BtrCloseFile(handle);
    EXPECT_EQ(rawFolders(), after);

    // Opening Copie through the list dialog reaches the UTF-8 folder. No C3 83 bytes appear in the
    // transcript, which shows the folder, already in UTF-8, was not encoded a second time.
    Script("type Copie\nkey Enter\n");
    FxTranscriptClear();
    int known = 0;
    ASSERT_EQ(OpenCompany(0, &created, &known), 1) << Transcript();
    EXPECT_EQ(std::string(Session().DataPath), copy);
    // the list shows the folder in the characters of the screen, once
    EXPECT_TRUE(Saw("Copie \xC3\xA9t\xC3\xA9")) << Transcript();
    EXPECT_FALSE(Saw("\xC3\x83")) << Transcript();
}

// A list without any default (as an older list may be): the company chosen
// becomes the default even when it is the first record.
TEST_F(CompanyListTest, DefaultMarkOnAListWithoutDefault)
{
    // Both records carry 'N', so the list has no default. The record chosen is the first one,
    // which shows the mark is set even with no earlier 'D' to move.
    WriteOldList(ListPath(), {Old('N', "Alpha", "/data/alpha", 20240105),
                              Old('N', "Beta", "/data/beta", 20240106)});
    uint16_t handle = 0;
    int created = 0;
    ASSERT_EQ(OpenCompanyList(&handle, base().c_str(), 0, &created), 0);
    CompanyListRecord alpha = ListRecords()[0];
    ASSERT_STREQ(alpha.CompanyId, "Alpha");
    EXPECT_EQ(SetDefaultCompany(handle, &alpha), 0);
    BtrCloseFile(handle);
    const auto records = ListRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Status, 'D');
    EXPECT_STREQ(records[0].CompanyId, "Alpha");
    EXPECT_EQ(records[1].Status, 'N');
}

// A list file that cannot be opened leaves the session as it was and
// OpenCompany answers false.
TEST_F(CompanyListTest, OpenCompanyFailsWhenTheListCannotBeOpened)
{
    // The list path holds a plain text file, which the record manager cannot open. OpenCompany
    // returns 0, shows a message and leaves DataPath as it was.
    std::ofstream(ListPath()) << "this is not a record-manager file";
    const std::string before = Session().DataPath;
    int created = 0, known = 0;
    EXPECT_EQ(OpenCompany(1, &created, &known), 0);
    EXPECT_EQ(std::string(Session().DataPath), before);
    EXPECT_TRUE(Saw("message"));
}

// The DataPath and the company record are cleared, so whatever opens must come from the list. With
// argument 1, OpenCompany opens the default (the first company listed) without showing the
// RSOpenCompany dialog. The rfind at 0 checks that the files path starts with Alpha's folder.
TEST_F(CompanyListTest, FirstPassOpensTheDefaultCompany)
{
    CreateListed("Alpha", Folder("alpha"));
    CreateListed("Beta", Folder("beta"));
    std::memset(Session().DataPath, 0, BWPS_PATH_SIZE);
    std::memset(Session().CompanyRecord, 0, sizeof Session().CompanyRecord);

    int created = 0, known = 0;
    FxTranscriptClear();
    ASSERT_EQ(OpenCompany(1, &created, &known), 1) << Transcript();
    EXPECT_EQ(std::string(Session().DataPath), Folder("alpha"));
    EXPECT_STREQ(Session().CompanyName, "Alpha");
    EXPECT_EQ(std::string(GetFilesPath()).rfind(Folder("alpha"), 0), 0u);
    const auto* record = reinterpret_cast<const CompanyListRecord*>(Session().CompanyRecord);
    EXPECT_EQ(record->Status, 'D');
    EXPECT_FALSE(Saw("RSOpenCompany"));
}

// known starts at 1 to show that OpenCompany writes it. With no list, the list is created empty,
// known becomes 0 and the default cannot be opened.
TEST_F(CompanyListTest, EmptyNewListWithoutACompanyCannotOpenADefault)
{
    int created = 0, known = 1;
    FxTranscriptClear();
    EXPECT_EQ(OpenCompany(1, &created, &known), 0);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(known, 0);
    EXPECT_TRUE(Saw("Cannot open default company. Please try again."));
}

// With argument 0 the RSOpenCompany dialog is shown, and the typed name chooses Beta over the
// default.
TEST_F(CompanyListTest, ListDialogOpensTheCompanyTyped)
{
    CreateListed("Alpha", Folder("alpha"));
    CreateListed("Beta", Folder("beta"));
    Script("type Beta\nkey Enter\n");
    int created = 0, known = 0;
    FxTranscriptClear();
    ASSERT_EQ(OpenCompany(0, &created, &known), 1) << Transcript();
    EXPECT_TRUE(Saw("RSOpenCompany"));
    EXPECT_EQ(std::string(Session().DataPath), Folder("beta"));
    EXPECT_STREQ(Session().CompanyName, "Beta");
}

// F1 brings up the screen's help and Esc closes it. F5 leaves no stay in the transcript, and the
// typed name still opens Beta.
TEST_F(CompanyListTest, ListDialogHasTheStandardFrame)
{
    CreateListed("Alpha", Folder("alpha"));
    CreateListed("Beta", Folder("beta"));
    // F1 is the frame's help (the screen's topic, closed by Esc); F5 is
    // released, so it does nothing.
    Script("key F1\nkey Esc\nkey F5\ntype Beta\nkey Enter\n");
    int created = 0, known = 0;
    FxTranscriptClear();
    ASSERT_EQ(OpenCompany(0, &created, &known), 1) << Transcript();
    EXPECT_TRUE(Saw("help 513 \"RSOpenCompany\"")) << Transcript();
    EXPECT_FALSE(Saw("key F5 -> stay")) << Transcript();
    EXPECT_STREQ(Session().CompanyName, "Beta");
}

// The company record is cleared, so the dialog has no open company to start on. Enter with nothing
// typed offers a pick, and pick 1 opens Alpha.
TEST_F(CompanyListTest, ListDialogOffersThePickWhenNothingIsTyped)
{
    CreateListed("Alpha", Folder("alpha"));
    CreateListed("Beta", Folder("beta"));
    std::memset(Session().CompanyRecord, 0, sizeof Session().CompanyRecord);
    Script("key Enter\npick 1\n");
    int created = 0, known = 0;
    ASSERT_EQ(OpenCompany(0, &created, &known), 1) << Transcript();
    EXPECT_EQ(std::string(Session().DataPath), Folder("alpha"));
    EXPECT_STREQ(Session().CompanyName, "Alpha");
}

// Escaping the dialog returns 0 and keeps the company opened on the first pass.
TEST_F(CompanyListTest, ListDialogEscapeKeepsTheOpenCompany)
{
    CreateListed("Alpha", Folder("alpha"));
    CreateListed("Beta", Folder("beta"));
    std::memset(Session().DataPath, 0, BWPS_PATH_SIZE);
    int created = 0, known = 0;
    ASSERT_EQ(OpenCompany(1, &created, &known), 1);
    ASSERT_EQ(std::string(Session().DataPath), Folder("alpha"));
    Script("key Esc\n");
    EXPECT_EQ(OpenCompany(0, &created, &known), 0);
    EXPECT_EQ(std::string(Session().DataPath), Folder("alpha"));
}

// F6 on the default Alpha is refused with a message. F6 on Beta, confirmed with Yes, removes Beta
// from the list only; its folder stays on disk.
TEST_F(CompanyListTest, DefaultCompanyCannotBeRemovedOthersCan)
{
    CreateListed("Alpha", Folder("alpha"));
    CreateListed("Beta", Folder("beta"));
    Script("type Alpha\nkey F6\ntype Beta\nkey F6\nanswer Yes\nkey Esc\n");
    int created = 0, known = 0;
    FxTranscriptClear();
    OpenCompany(0, &created, &known);
    EXPECT_TRUE(Saw("The default company cannot be removed from the list.")) << Transcript();
    const auto records = ListRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_STREQ(records[0].CompanyId, "Alpha");
    EXPECT_TRUE(fs::exists(Folder("beta")));  // its data files stay
}

// A folder that holds no company data is refused with a message. The company opened before stays
// open.
TEST_F(CompanyListTest, FileOpenSelectOpensACurrentFolderOnly)
{
    ASSERT_TRUE(Create("Alpha", Folder("alpha")));
    std::memset(Session().DataPath, 0, BWPS_PATH_SIZE);
    EXPECT_EQ(BWPSFileOpenSelect("Alpha", Folder("alpha").c_str(), 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(std::string(Session().DataPath), Folder("alpha"));

    fs::create_directories(Folder("empty"));
    FxTranscriptClear();
    EXPECT_EQ(BWPSFileOpenSelect("Empty", Folder("empty").c_str(), 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(std::string(Session().DataPath), Folder("alpha"));
    EXPECT_TRUE(Saw("missing, incomplete or of an unknown version"));
}

// Two companies bear one name. Shift+F8 on the second one makes it the
// default and leaves the highlight on it: Enter then opens that company,
// not the first of its name.
TEST_F(CompanyListTest, SetDefaultKeepsTheHighlightOnItsRowAmongCompaniesOfOneName)
{
    // Both Beta companies are listed under one name, first then second. Down moves the highlight
    // to the second Beta and Shift+F8 marks it as the default. Enter must then open that row, so
    // afterwards exactly one record is 'D', the one whose folder is second.
    CreateListed("Alpha", Folder("alpha"));
    ASSERT_TRUE(Create("Beta", Folder("first")));
    ASSERT_TRUE(Create("Beta", Folder("second")));
    uint16_t handle = 0;
    int created = 0;
    ASSERT_EQ(OpenCompanyList(&handle, base().c_str(), 0, &created), 0);
    ASSERT_EQ(AddCompanyToList(handle, "Beta", Folder("first").c_str()), 0);
    ASSERT_EQ(AddCompanyToList(handle, "Beta", Folder("second").c_str()), 0);
    BtrCloseFile(handle);
    ASSERT_EQ(BWPSFileOpenSelect("Alpha", Folder("alpha").c_str(), 0, 0, 0, 0, 0, 0), 1);

    Script("type Beta\nkey Down\nkey Shift+F8\nkey Enter\n");
    int known = 0;
    FxTranscriptClear();
    ASSERT_EQ(OpenCompany(0, &created, &known), 1) << Transcript();
    EXPECT_EQ(std::string(Session().DataPath), Folder("second")) << Transcript();
    for (const CompanyListRecord& r : ListRecords())
        EXPECT_EQ(r.Status == 'D', std::string(r.Folder) == Folder("second")) << r.Folder;
}

// Two companies bear one name; the list shows no folders. The copy list
// starts on the open company's own row, so that Enter copies the open
// company and not the other one of its name.
TEST_F(CompanyListTest, TheCopyListStartsOnTheOpenCompanysOwnRow)
{
    // An empty folder is listed as Beta ahead of the real Beta, and the real one is opened. The
    // copy list starts on the open company's row, so Enter copies it. Had it taken the empty
    // folder, the holds no complete message would show; instead the RSEditSystemId window is
    // reached.
    fs::create_directories(Folder("other"));
    uint16_t handle = 0;
    int created = 0;
    ASSERT_EQ(OpenCompanyList(&handle, base().c_str(), 0, &created), 0);
    ASSERT_EQ(AddCompanyToList(handle, "Beta", Folder("other").c_str()), 0);
    BtrCloseFile(handle);
    CreateListed("Beta", Folder("beta"));
    ASSERT_EQ(BWPSFileOpenSelect("Beta", Folder("beta").c_str(), 0, 0, 0, 0, 0, 0), 1);
    ASSERT_EQ(std::string(Session().DataPath), Folder("beta"));

    FxTranscriptClear();
    Script("key Enter\nkey Esc\nanswer Yes\nkey Esc\n");
    CopyCompany();
    EXPECT_FALSE(Saw("holds no complete")) << Transcript();
    EXPECT_TRUE(Saw("window name RSEditSystemId")) << Transcript();
}

}  // namespace
}  // namespace companytest
