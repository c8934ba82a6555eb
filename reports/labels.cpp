// Label styles: the "0LabelDefaults " record of the general settings file,
// filled from the station's label format files on first use; the built-in
// list of label stocks; label pages; and the alignment print of a label
// format, each label's lines placed at its column of the page.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/catalogue.h"
#include "bwps/custom_forms.h"
#include "bwps/files.h"
#include "bwps/form_variables.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/progress.h"
#include "bwps/records/general.h"
#include "bwps/records/stations.h"
#include "bwps/reports.h"
#include "bwps/settings.h"
#include "bwps/table.h"
#include "fx.h"
#include "recman.h"
#include "report_engine.h"
#include "reports/forms_internal.h"

using bwps::FileNo;
using bwps::No;

namespace {

// One entry of the built-in stock table: a hot-key character, the shown name and the stock number
// that LoadLabelStockList copies into a TagLabelStock.
struct Stock {
    char hotKey;
    const char* name;
    uint32_t number;
};
// Seven stocks and a terminating entry with a null name. LabelStockName and LoadLabelStockList
// index this table by position, and a TagLabelStock's name field holds that position plus one.
constexpr Stock kStocks[] = {
    {'S', "Standard Label", 0},        {'4', "Avery 4010 Dot Matrix", 1},
    {'D', "Avery 4011 Dot Matrix", 2}, {'M', "Avery 4144 Dot Matrix", 3},
    {'5', "Avery 5160 Laser", 4},      {'L', "Avery 5161 Laser", 5},
    {'2', "Avery 5162 Laser", 6},      {0, nullptr, 0},
};
// Equals the table's eight entries, terminator included, so the clamp in LoadLabelStockList keeps
// its loop inside kStocks.
constexpr int kStockListMax = 8;
// The reader status that PrintLabelAlign treats as the end of the format text rather than as a
// failure; lines of a label past that end print as one blank.
constexpr int kReaderEndOfText = 26;

// Reports a record-manager failure of the given operation on the general settings file.
void ReportGeneral(int status, int operation)
{
    ReportRecordManagerError(status, 1, operation, No(FileNo::General), 0);
}

// The label format of a form kind of the station's form table, read into
// the style. The reader's open status (0, -2 missing, other failures).
int TranslateFormat(const StationFormTable& forms, int kind, TagLabelStyle& style)
{
    char path[FOLDER_BUFFER_SIZE] = {};
    // The path comes from the station's form table for this kind; the table is passed to
    // GetFormatFilePath as raw bytes.
    GetFormatFilePath(kind, path, reinterpret_cast<const char*>(&forms));
    FxTextReader reader{};
    const int status = FxTextOpen(&reader, path);
    // On a failed open the reader's own status is returned, not FxTextOpen's, so callers can tell
    // a missing file (-2) from other failures; the style is then left as it was.
    if (status != 0)
        return reader.status;
    // Only an opened reader reaches TranslatePrinterCodes, which sets the style's line count,
    // widths and print mode from the file.
    TranslatePrinterCodes(&style, &reader);
    FxTextClose(&reader);
    return 0;
}

}  // namespace

extern "C" {

BWPS_EXPORT const char* LabelStockName(const TagLabelStock* entry)
{
    // name is one-based: 0 means no stock and 1 picks kStocks[0]. Any value past the table gives
    // an empty text; the highest accepted value, 8, reaches the terminator and so also gives "".
    if (entry == nullptr || entry->name == 0 || entry->name > sizeof kStocks / sizeof kStocks[0])
        return "";
    const char* name = kStocks[entry->name - 1].name;
    return name != nullptr ? name : "";
}

BWPS_EXPORT int TranslatePrinterCodes(TagLabelStyle* style, FxTextReader* reader)
{
    if (style == nullptr || reader == nullptr)
        return 0;
    int count = 0, longest = 0;
    bool found = false, condensed = false;
    // The reader is rewound first, so the scan covers the whole file wherever the reader stood.
    FxTextRewind(reader);
    while (FxTextNext(reader) == 0) {
        const std::string line = bwps::forms::ReaderLine(*reader);
        ++count;
        longest = std::max(longest, static_cast<int>(line.size()));
        // Only the first of the two tags found decides: a {NORM} line after a {COND} line, or the
        // reverse, changes nothing.
        if (!found) {
            if (FormFindTag("{COND}", line.c_str(), nullptr)) {
                found = true;
                condensed = true;
            } else if (FormFindTag("{NORM}", line.c_str(), nullptr)) {
                found = true;
            }
        }
    }
    // An empty file leaves linesPerLabel and both widths as the caller had them.
    if (count != 0)
        style->linesPerLabel = static_cast<int16_t>(count);
    if (longest != 0) {
        // The longest line sets both the normal and the condensed width, clamped to fit int16_t; a
        // 40-byte longest line gives 40 for both.
        style->normalWidth = static_cast<int16_t>(std::min(longest, 32767));
        style->condensedWidth = style->normalWidth;
    }
    // The line holding the tag is taken out of the label's line count: a 6-line file with {COND}
    // on one line gives 5 lines per label and print mode 1. A {NORM} tag leaves printMode as it
    // was.
    if (found) {
        style->linesPerLabel = static_cast<int16_t>(style->linesPerLabel - 1);
        if (condensed)
            style->printMode = 1;
    }
    return 0;
}

// The uint16_t argument is unused; the styles are filled from the format files named by station
// 0's form table, and the answer is always 0.
BWPS_EXPORT int LoadLabelPrinterCodes(uint16_t, TagLabelDefaults* record)
{
    if (record == nullptr)
        return 0;
    StationFormTable forms{};
    ReadStationRecord(0, &forms);
    // The label formats are files of the base folder, as every format file.
    const int product = TranslateFormat(forms, FORM_PRODUCT, record->styles[2]);
    if (product == -2) {
        ShowMessage(bwps::msg::kNotEnoughMemory, MESSAGE_DEFAULT_CONTEXT);
    } else {
        TranslateFormat(forms, FORM_LABEL, record->styles[1]);
    }
    if (TranslateFormat(forms, FORM_LABEL, record->styles[3]) == -2)
        ShowMessage(bwps::msg::kNotEnoughMemory, MESSAGE_DEFAULT_CONTEXT);
    return 0;
}

BWPS_EXPORT int ReadLabelDefaults(uint16_t generalFile, TagLabelDefaults* record)
{
    // Wraps the caller's general-file handle in a Table and hands it to bwps::ReadLabelDefaults,
    // which also creates the record when it is missing.
    bwps::Table general = bwps::Table::Lent(FileNo::General, generalFile);
    return bwps::ReadLabelDefaults(general, record);
}

BWPS_EXPORT int WriteLabelDefaults(uint16_t generalFile, char choice, uint8_t* printMode,
                                   TagLabelDefaults* record)
{
    // printMode, when given, is set before anything else and even when the write fails: choice 1
    // gives 0, any other choice 1.
    if (printMode != nullptr)
        *printMode = choice == 1 ? 0 : 1;
    if (record == nullptr)
        return B_INVALID_FILE_NAME;
    bwps::Table file;
    const bwps::Status opened = file.Borrow(FileNo::General, generalFile);
    if (!opened.Ok()) {
        opened.Report();
        return opened.status;
    }
    TagLabelDefaults stored{};
    // Reading first makes the record exist, since a missing record is inserted from the format
    // files; any read failure is returned unchanged.
    int status = bwps::ReadLabelDefaults(file, &stored);
    if (status != 0)
        return status;
    // The update goes to the record just read.
    bwps::KeyBuffer key;
    std::memcpy(key.bytes, GENERAL_KEY_LABELDEFAULTS, GENERAL_KEY_SIZE);
    // stored only receives this read's bytes; what gets written is the caller's record.
    bwps::Status s = file.Get(B_GET_EQUAL, key.bytes, &stored, static_cast<int>(sizeof stored));
    if (s.Ok()) {
        TagLabelDefaults written = *record;
        // The key is put back into the copy, so the written record keeps the label-defaults key
        // whatever the caller's record holds there.
        std::memcpy(written.key, GENERAL_KEY_LABELDEFAULTS, GENERAL_KEY_SIZE);
        s = file.Update(written, &key);
    }
    // A failed Get is also reported as a B_UPDATE failure, and its status returned.
    if (!s.Ok())
        ReportGeneral(s.status, B_UPDATE);
    return s.status;
}

BWPS_EXPORT int LoadLabelStockList(TagLabelStock* list, int count)
{
    // A null list or a count of zero or less does nothing and returns 0.
    if (list == nullptr || count <= 0)
        return 0;
    count = std::min(count, kStockListMax);
    // The whole range is zeroed first, so the terminator's entry and any skipped entry come out
    // all zero.
    std::memset(list, 0, sizeof(TagLabelStock) * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (kStocks[i].name == nullptr)
            continue;
        list[i].hotKey = kStocks[i].hotKey;
        // name holds the one-based table position that LabelStockName takes back, e.g. 5 for
        // "Avery 5160 Laser".
        list[i].name = static_cast<uint32_t>(i + 1);
        list[i].number = kStocks[i].number;
    }
    return 0;
}

BWPS_EXPORT int LabelAdvancePage(TagRepInfo* report, TagLabelStyle* style)
{
    // Nothing happens, and 0 is returned, while the row is still on the page; with rowsPerPage 10,
    // only row 11 ends the page.
    if (style == nullptr || style->row <= style->rowsPerPage)
        return 0;
    ReportEndPage(report);
    // The top margin is skipped with topLines - 1 new lines, and only when a page holds more than
    // one row.
    if (style->rowsPerPage > 1)
        ReportNewLines(report, style->topLines - 1);
    // Returns 1 to tell the caller a page was ended and the row restarted at 1.
    style->row = 1;
    return 1;
}

BWPS_EXPORT int LabelSetPaperSize(TagRepInfo* report, int, TagLabelStyle* style)
{
    if (report == nullptr || style == nullptr)
        return 0;
    // Six fixed page lines are set for every stock; the int argument is unused.
    report->fixedPageLines = 6;
    // For stock numbers 0 through 3 the engine setup's paper width and height are cleared before
    // ReportSetCustomPaperSize is called; other stocks keep the engine's paper size.
    if (style->stock >= 0 && style->stock <= 3) {
        auto& setup = *reinterpret_cast<EngSetup*>(report->engineSetup);
        setup.paperWidth = 0;
        setup.paperHeight = 0;
        ReportSetCustomPaperSize(report, report->title, 12);
    }
    return 0;
}

BWPS_EXPORT int PrintLabelAlign(const TagLabelJob* job, const void* printerSetup)
{
    if (job == nullptr)
        return 0;
    const TagLabelStyle& style = job->style;
    // The report is zeroed in full before the fields below are set, so every other field starts at
    // 0.
    auto report = std::make_unique<TagRepInfo>();
    std::memset(report.get(), 0, sizeof *report);
    TagRepInfo& r = *report;
    r.silent = 1;
    r.destination = REPORT_TO_PRINTER;
    r.endPageOnClose = 1;
    r.keepStatus = 1;
    r.wide = style.printMode != 0 ? 1 : 0;
    // The caller's printer setup, when given, is copied whole into the report's engine setup;
    // without one it stays zeroed.
    if (printerSetup != nullptr)
        std::memcpy(r.engineSetup, printerSetup, sizeof r.engineSetup);
    FxTextReader reader{};
    // With a null path the reader is untouched and its status 0, so the unreadable message is
    // shown; a failed open with status -2 selects the not-enough-memory message.
    if (job->formatPath == nullptr || FxTextOpen(&reader, job->formatPath) != 0) {
        ShowMessage(
            reader.status == -2 ? bwps::msg::kNotEnoughMemory : bwps::msg::kFormatFileUnreadable,
            MESSAGE_DEFAULT_CONTEXT);
        return 0;
    }
    // The alignment offers the label fonts only.
    static constexpr int kLabelFonts[] = {17, 16, -1};
    // The font list ends in -1.
    r.layoutTable = ReportLayoutTable(kLabelFonts);
    // A zero from ReportOpen ends the print; the format file is closed before returning.
    if (ReportOpen(&r, job->title != nullptr ? job->title : "") == 0) {
        FxTextClose(&reader);
        return 0;
    }
    // The caller's page buffer, or one for this print when there is none.
    const bool ownBuffer = PageBufferReady() == 0;
    // A buffer made here is sized from the style and freed at the end; a buffer the caller already
    // has is used and kept.
    if (ownBuffer && PageBufferCreate(&style) == 0) {
        ReportClose(&r);
        FxTextClose(&reader);
        return 0;
    }
    TagLabelStyle label = style;
    // A negative line count prints nothing per label, and more than 255 is cut to 255.
    const int lines = std::clamp<int>(style.linesPerLabel, 0, 255);
    uint8_t work[32] = {};
    bool stopped = false;
    // Rows run from 1 to rowsPerPage and columns from 1 to across; each label of a row goes into
    // the page buffer at its column, and the row is flushed once all its columns are in. Three
    // across and ten rows read the format file thirty times.
    for (int row = 1; row <= style.rowsPerPage && !stopped; ++row) {
        PageBufferClear();
        for (int column = 1; column <= style.across && !stopped; ++column) {
            label.column = static_cast<int16_t>(column);
            label.row = static_cast<int16_t>(row);
            // Each label starts again from the first line of the format file.
            FxTextRewind(&reader);
            for (int line = 1; line <= lines; ++line) {
                // A user break ends every loop; the row in progress is still flushed and the
                // report closed.
                if (ReportCheckUserBreak(work) != 0) {
                    stopped = true;
                    break;
                }
                // Once the reader reports an end, that status is kept for the label's later lines,
                // so they print as single blanks instead of reading on.
                int status = reader.status;
                if (status == 0)
                    status = FxTextNext(&reader);
                // Any other failing status stops this label's lines; the next label rewinds and
                // reads again.
                if (status != 0 && status != kReaderEndOfText)
                    break;
                std::string text = bwps::forms::ReaderLine(reader);
                // A read line has its tags marked through FormMarkTags with 'X'; an empty line, or
                // one past the end, is sent as one blank so its line position is still used.
                if (status == 0 && !text.empty())
                    FormMarkTags(text.data(), 'X');
                else
                    text = " ";
                PageBufferPutText(&r, text.c_str(), line, &label);
            }
        }
        PageBufferFlush(&r, &style);
        // betweenRows blank lines separate one row of labels from the next.
        if (style.betweenRows > 0)
            ReportNewLines(&r, style.betweenRows);
    }
    if (ownBuffer)
        PageBufferFree();
    r.endPageOnClose = 1;
    ReportClose(&r);
    FxTextClose(&reader);
    return 0;
}

}  // extern "C"

namespace bwps {

BWPS_EXPORT int ReadLabelDefaults(Table& general, TagLabelDefaults* record)
{
    // A null record returns B_INVALID_FILE_NAME.
    if (record == nullptr)
        return B_INVALID_FILE_NAME;
    bwps::Table file;
    const bwps::Status opened = file.Borrow(FileNo::General, general);
    if (!opened.Ok()) {
        opened.Report();
        return opened.status;
    }
    // The record is zeroed before reading, so bytes a shorter stored record does not cover read as
    // zero.
    std::memset(record, 0, sizeof *record);
    bwps::KeyBuffer key;
    std::memcpy(key.bytes, GENERAL_KEY_LABELDEFAULTS, GENERAL_KEY_SIZE);
    // The settings file's records vary in length: read by their bytes.
    const bwps::Status read =
        file.Get(B_GET_EQUAL, key.bytes, record, static_cast<int>(sizeof *record));
    if (read.Ok())
        return 0;
    // On any failed read the record starts again from zero with every style set to its preset, so
    // even an error return leaves usable styles.
    std::memset(record, 0, sizeof *record);
    for (TagLabelStyle& style : record->styles)
        StylePresetInit(&style);
    // Only a missing record is created; other failures are reported and returned.
    if (!read.Is(B_KEY_NOT_FOUND)) {
        ReportGeneral(read.status, B_GET_EQUAL);
        return read.status;
    }
    // The presets are then overlaid with what the station's format files give;
    // LoadLabelPrinterCodes ignores the handle it is passed.
    LoadLabelPrinterCodes(file.Handle(), record);
    std::memcpy(record->key, GENERAL_KEY_LABELDEFAULTS, GENERAL_KEY_SIZE);
    TagLabelDefaults written = *record;
    // An insert failure is reported but not returned: the answer comes from the read below.
    const bwps::Status inserted = file.Insert(written, &key);
    if (!inserted.Ok())
        ReportGeneral(inserted.status, B_INSERT);
    // Re-reading shows whether the record now exists; its status, 0 when the insert worked, is the
    // answer, while record keeps the values built here.
    TagLabelDefaults scratch{};
    std::memcpy(key.bytes, GENERAL_KEY_LABELDEFAULTS, GENERAL_KEY_SIZE);
    return file.Get(B_GET_EQUAL, key.bytes, &scratch, static_cast<int>(sizeof scratch)).status;
}

}  // namespace bwps
