// The format names, form setup and label layout screens: what a script
// types is read back from the station record, the station index record and
// the "0LabelDefaults " record.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "bwps/custom_forms.h"
#include "bwps/records/general.h"
#include "bwps/records/stations.h"
#include "bwps/reports.h"
#include "bwps/stations.h"
#include "bwps/table.h"
#include "tests/setup/station_fixture.h"

// Given C linkage so the tests can call the form setup screen directly; each test that calls it
// loads a keystroke script first, because the screen reads its input from that script.
extern "C" int EditFormSetup(void);

namespace bwps::test {
namespace {

// Reads a fixed 16-byte name field as a string, stopping at the first NUL or after 16 bytes, so a
// name that fills the field is still read without running past it; "SALE" followed by zero bytes
// gives "SALE".
std::string Name(const char* field)
{
    return std::string(field, strnlen(field, 16));
}

class FormScreensTest : public InstallationTest {
protected:
    // The screens need both the string files and the screen files of the built base folder. The
    // form conversion builds the station records that Station() reads back.
    void SetUp() override
    {
        InstallationTest::SetUp();
        const fs::path built = bwpstest::BuiltBaseFolder();
        FxOpenStringFiles(Folder(built).c_str(), "WBPSRSC1.DAT", "WBPSRSC2.DAT");
        FxOpenScreenFiles(Folder(built).c_str(), "WBPSRSC3.DAT", "WBPSRSC4.DAT", "WBPSRSC6.DAT");
        CreateGeneralFile();
        uint16_t handle = 0;
        // Only the conversion's result matters here; the handle it leaves open is closed at once,
        // and each test opens the files it needs itself.
        ASSERT_EQ(ConvertDocumentForms(Folder(base_).c_str(), &handle, 0), 0);
        BtrCloseFile(handle);
        // The session's station becomes DEFAULT, blank-padded, so the screens write the same
        // station record that Station() looks up.
        Copy(GetSessionPaths()->StationId, "DEFAULT       ");
        FxTranscriptClear();
    }
    // Reads every record of BPOSSTN.DB again on each call, so a test can compare the stored record
    // before and after a screen runs. It returns the first record whose first seven id bytes are
    // "DEFAULT". With no such record it reports a failure and returns a zeroed record, so the test
    // goes on.
    StationRecord Station()
    {
        for (const StationRecord& r : ReadAll<StationRecord>(base_ / "BPOSSTN.DB"))
            if (std::string(r.id, 7) == "DEFAULT")
                return r;
        ADD_FAILURE() << "no DEFAULT station";
        return StationRecord{};
    }
    // The transcript is cleared first, so the returned text holds only this run of the format
    // names screen.
    std::string Run(const std::string& script, int kind, StationFormTable& names)
    {
        FxTranscriptClear();
        EXPECT_EQ(FxScriptLoad(script.c_str()), 0);
        EditFormatNames(3, 10, kind, &names);
        return Transcript();
    }
};

TEST_F(FormScreensTest, FormatNamesGoToTheSetOfTheirPrinterKind)
{
    // kind goes to both the table build and the screen, set is the formSets index expected to
    // change, and sharedWritten says whether field 8 takes input for that kind.
    struct Case {
        int kind;
        int set;  // the index of formSets written
        bool sharedWritten;
    };
    // Kind 3 writes set 2, kind 2 writes set 1, and kind 0 writes set 0; only kind 0 lets field 8
    // write the shared label format.
    const Case cases[] = {{3, 2, false}, {2, 1, false}, {0, 0, true}};
    for (const Case& c : cases) {
        // Read again on each pass, because the previous case has already changed the stored
        // record.
        const StationRecord before = Station();
        StationFormTable names{};
        BuildStationFormTable(nullptr, &names, &before, c.kind);
        // the shared label format takes input only where it is written
        const std::string t = Run(std::string("field 1 SALE\nfield 2 OFFER\nfield 5 LPAY\n") +
                                      (c.sharedWritten ? "field 8 LBL\n" : "") + "key F10\n",
                                  c.kind, names);
        // For a kind whose field 8 is closed, a second run on a fresh table types into field 8 and
        // expects the refusal. This shows the field is closed, not merely left out of the first
        // script.
        if (!c.sharedWritten) {
            StationFormTable again{};
            BuildStationFormTable(nullptr, &again, &before, c.kind);
            const std::string closed = Run("field 8 LBL\nkey F10\n", c.kind, again);
            EXPECT_NE(closed.find("field 8 refused: it takes no input"), std::string::npos)
                << closed;
        }
        const StationRecord after = Station();
        // Fields 1, 2 and 5 land at entries 0, 1 and 3 of the set, so a field's number is not its
        // entry index plus one.
        EXPECT_EQ(Name(after.formSets[c.set][0]), "SALE") << c.kind << t;
        EXPECT_EQ(Name(after.formSets[c.set][1]), "OFFER") << c.kind;
        EXPECT_EQ(Name(after.formSets[c.set][3]), "LPAY") << c.kind;
        EXPECT_EQ(Name(after.labelForm), c.sharedWritten ? "LBL" : "CVLABEL") << c.kind;
        // Every set other than the one of this kind must stay byte for byte as before.
        for (int other = 0; other < 3; ++other)
            if (other != c.set) {
                EXPECT_EQ(std::memcmp(after.formSets[other], before.formSets[other],
                                      sizeof before.formSets[other]),
                          0)
                    << c.kind << " set " << other;
            }
        // The printer settings belong to the form setup screen, so this screen must not touch
        // them.
        EXPECT_EQ(
            std::memcmp(after.printSettings, before.printSettings, sizeof before.printSettings), 0);
    }
}

TEST_F(FormScreensTest, AFormatNameWithABlankOrPointIsRefusedOnItsField)
{
    const StationRecord before = Station();
    // Each name holds a blank or a period; "../X" also has a slash but is refused for its periods.
    for (const char* bad : {"A B", "A.B", "../X"}) {
        StationFormTable names{};
        BuildStationFormTable(nullptr, &names, &before, 0);
        // F10 tries to save and is refused, then Esc leaves without saving, so no write happens.
        const std::string t = Run(std::string("field 3 ") + bad + "\nkey F10\nkey Esc\n", 0, names);
        EXPECT_NE(t.find("Enter a note file name without blanks or periods."), std::string::npos)
            << bad << t;
        const StationRecord now = Station();
        // The whole station record is compared, so any partial write would show.
        EXPECT_EQ(std::memcmp(&now, &before, sizeof before), 0) << bad;
    }
}

// Shift+F3 copies a format file: both names start as the current format of
// the base folder; the copy is refused, naming why, when the target exists,
// the source does not, the target's folder does not, or the target's name
// holds a blank; else the file is copied.
TEST_F(FormScreensTest, AFormatFileCopyIsCheckedBeforeItIsMade)
{
    // The typed paths are made by adding a name straight after this folder string, as in base +
    // "NOSUCH".
    const std::string base = Folder(base_);
    // The source the copy screen offers by default. In the first case both names keep that preset,
    // so the target is the source itself and already exists.
    std::ofstream(base_ / "RECEIPT.FMT") << "Receipt {INV_NO}\n";
    struct Case {
        const char* name;
        std::string from, to;  // "" keeps the preset
        const char* says;      // the refusal, or null when copied
    };
    // The cases run in order, and the successful copy comes last, so NEWREC.FMT is still absent
    // when the refusals check for it.
    const Case cases[] = {
        {"the target exists", "", "", "A format file of that name exists already."},
        {"no source", base + "NOSUCH", base + "NEWREC", "The format file to copy from does not"},
        {"no folder", "", base + "nofolder/NEWREC", "The folder to copy to does not exist."},
        {"a blank in the name", "", base + "NEW REC", "without blanks or periods"},
        {"copied", "", base + "NEWREC", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StationFormTable names{};
        const StationRecord station = Station();
        BuildStationFormTable(nullptr, &names, &station, 0);
        // Shift+F3 opens the copy screen. Fields 1 and 2 are typed only when the case gives a
        // path; otherwise the preset stays.
        std::string script = "key Shift+F3\n";
        if (!c.from.empty())
            script += "field 1 " + c.from + "\n";
        if (!c.to.empty())
            script += "field 2 " + c.to + "\n";
        script += "key F10\nkey Esc\nkey Esc\n";
        const std::string t = Run(script, 0, names);
        EXPECT_NE(t.find("run begin RSFormatFileCopy"), std::string::npos) << t;
        // The preset is shown without the .FMT extension, yet the copy is found as NEWREC.FMT, so
        // the extension is added to the name typed.
        EXPECT_NE(t.find("field 1 enter \"" + base + "RECEIPT\""), std::string::npos) << t;
        if (c.says != nullptr) {
            EXPECT_NE(t.find(c.says), std::string::npos) << t;
            EXPECT_FALSE(fs::exists(base_ / "NEWREC.FMT"));
        } else {
            std::ifstream copied(base_ / "NEWREC.FMT");
            std::string line;
            std::getline(copied, line);
            EXPECT_EQ(line, "Receipt {INV_NO}") << t;
        }
    }
}

TEST_F(FormScreensTest, FormSetupWritesThePrinterSetAndItsCount)
{
    FxTranscriptClear();
    // The first F10 is refused because field 8 is 0. Field 8 then becomes 12 and the second F10
    // saves. "Alternative Printer 2" in field 1 picks set 3.
    ASSERT_EQ(
        FxScriptLoad("field 1 Alternative Printer 2\nkey Enter\nfield 2 Condensed\nfield 3 40\n"
                     "field 4 Fraction\nfield 5 No\nfield 6 Yes\nfield 7 3\nfield 8 0\nkey F10\n"
                     "field 8 12\nkey F10\n"),
        0);
    EditFormSetup();
    const std::string t = Transcript();
    EXPECT_NE(t.find("The count must be 1 or more."), std::string::npos) << t;
    const StationRecord after = Station();
    const StationPrintSettings& p = after.printSettings[3];
    // Choices are stored as their first letters: Condensed as 'C', Fraction as 'F', No as 'N', Yes
    // as 'Y'.
    EXPECT_EQ(p.printMode, 'C') << t;
    EXPECT_EQ(p.width, 1);
    EXPECT_EQ(p.numberStyle, 'F');
    EXPECT_EQ(p.firstSwitch, 'N');
    EXPECT_EQ(p.secondSwitch, 'Y');
    EXPECT_EQ(+p.count, 3);
    // Field 8 is kept in the station index record, not in the station record. It goes into the
    // counter of the same set (12 in counters[3]), and counters[0] staying 1 shows the other
    // counters are left alone.
    StationIndexRecord index{};
    ASSERT_EQ(ReadStationIndexRecord("DEFAULT", &index), 0);
    EXPECT_EQ(+index.counters[3], 12);
    EXPECT_EQ(+index.counters[0], 1);
}

TEST_F(FormScreensTest, AFormSetupWhoseNextNumberCannotBeWrittenKeepsNothingOfTheSave)
{
    StationIndexRecord index{};
    ASSERT_EQ(ReadStationIndexRecord("DEFAULT", &index), 0);
    const StationRecord before = Station();
    // Another station holds the station's index record.
    char path[FOLDER_BUFFER_SIZE] = {};
    GetStationIndexPath(path);
    bwps::Table other;
    // A second, separate table opens the index file, so its lock looks to the screen like another
    // user's.
    ASSERT_TRUE(other.OpenPath(FileNo::None, path).Ok());
    bwps::KeyBuffer key;
    std::memcpy(key.bytes, index.id, sizeof index.id);
    StationIndexRecord held{};
    // The record is taken with a no-wait lock, so the screen's write of the counter fails at once
    // instead of waiting.
    ASSERT_TRUE(other.Get(B_GET_EQUAL + B_LOCK_MULTI_NOWAIT, key, held).Ok());
    // The error count before the save; a higher count afterwards shows the failed write was
    // reported.
    const int reportsBefore = RecordManagerErrorsReported(nullptr, nullptr, 0);
    ASSERT_EQ(FxScriptLoad("field 1 Alternative Printer 2\nkey Enter\nfield 2 Condensed\n"
                           "field 7 3\nfield 8 12\nkey F10\n"),
              0);
    EditFormSetup();
    const std::string t = Transcript();
    EXPECT_GT(RecordManagerErrorsReported(nullptr, nullptr, 0), reportsBefore) << t;
    const StationRecord after = Station();
    // The station record must stay unchanged: the printer set is not kept when its counter cannot
    // be written.
    EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0)
        << "the printer set was saved without its next number\n"
        << t;
    // Once the lock is released, the counter still equals the value read under the lock, so the 12
    // was never written.
    other.UnlockAll();
    ASSERT_EQ(ReadStationIndexRecord("DEFAULT", &index), 0);
    EXPECT_EQ(+index.counters[3], +held.counters[3]);
}

TEST_F(FormScreensTest, LabelLayoutWritesTheStyleIntoTheDefaultsRecord)
{
    uint16_t general = 0;
    ASSERT_EQ(BtrOpenFile(&general, GetDataFilePath(No(FileNo::General)), 0, 0), 0);
    TagLabelDefaults record{};
    // Gives the starting record the screen edits; the result of this first read is not checked.
    ReadLabelDefaults(general, &record);
    struct Case {
        int font;
        int16_t across, condensedGap;
    };
    // With font 0, field 11 is not typed and the stored gap must be 1; with font 1, field 11 takes
    // 9.
    const Case cases[] = {{0, 4, 1}, {1, 5, 9}};
    for (const Case& c : cases) {
        FxTranscriptClear();
        // the condensed gap takes input only with the condensed font
        const std::string script = "field 1 " + std::to_string(c.across) + "\n" +
                                   (c.font != 0 ? "field 11 9\n" : "") + "key F10\n";
        ASSERT_EQ(FxScriptLoad(script.c_str()), 0);
        EditLabelLayout(general, 2, &record, c.font);
        TagLabelDefaults stored{};
        // Read back from the file rather than from the record handed to the screen, so only what
        // was written counts.
        ASSERT_EQ(ReadLabelDefaults(general, &stored), 0);
        EXPECT_EQ(+stored.styles[2].across, c.across) << Transcript();
        EXPECT_EQ(+stored.styles[2].condensedGap, c.condensedGap) << "font flag " << c.font;
    }
    BtrCloseFile(general);
}

}  // namespace
}  // namespace bwps::test
