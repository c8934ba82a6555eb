// Printing of a lookup list: every row the list can show (through its
// filter), its columns laid out by picture and title, through the report
// writer to where the person sends it (preview, printer, file, export).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bwps/catalogue.h"
#include "bwps/fixed_text.h"
#include "bwps/messages.h"
#include "bwps/ordinals.h"
#include "bwps/report_services.h"
#include "bwps/status_windows.h"
#include "bwps/table.h"
#include "lookups/lookups_internal.h"
#include "recman.h"

namespace {

constexpr int kNarrowWidth = 80;
constexpr int kWideWidth = 136;
constexpr int kTitleFont = 8;
constexpr int kSubtitleFont = 9;

struct PrintColumn {
    int index;     // in the list control
    int at;        // print column
    int width;     // W
    int picture;   // P
    int align;     // 1 left, 2 centre, 3 right
    bool numeric;  // a number type of the lookup (4-11)
    std::string caption;
};

// A text in its column's cell, set left, centred or right in it: every
// destination (the engine's pages and files among them) knows the cell it
// stands in.
void TextCell(TagRepColumn& c, const char* text, const PrintColumn& column, int align)
{
    c.type = REPORT_TYPE_TEXT;
    std::snprintf(c.format, sizeof c.format, "%%s");
    c.value = text;
    c.column = column.at;
    c.align = align;
    c.width =
        static_cast<int16_t>(std::max<int>(column.width, static_cast<int>(std::strlen(text))));
}

// A number cell shows the text the list shows, right in its column's cell,
// and a workbook gets it as a number: the value read back from the text,
// printed with as many decimals. False for a text that is no plain number
// (a quantity in packs).
bool NumberCell(TagRepColumn& c, const std::string& text, double& value, const PrintColumn& column)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    if (end == nullptr || *end != '\0' || !std::isfinite(value))
        return false;
    const size_t point = text.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
    c.type = REPORT_TYPE_DOUBLE;
    std::snprintf(c.format, sizeof c.format, "%%.%df", std::clamp(decimals, 0, 8));
    c.value = &value;
    c.column = column.at;
    c.align = REPORT_ALIGN_RIGHT_CELL;
    c.width = static_cast<int16_t>(std::max<int>(column.width, static_cast<int>(text.size())));
    return true;
}

void PageTop(TagRepInfo& report, const TagLookUp& l, const std::vector<PrintColumn>& columns,
             bool first)
{
    if (!first)
        ReportEndPage(&report);
    ReportWritePageHeading(&report, 0);
    // The title in the report-title font, the third title line in the
    // subtitle font; captions and rows in the report's own.
    const TagRepFont body = report.font;
    ReportSetFont(&report, kTitleFont);
    ReportWriteText(&report, l.Title != nullptr ? l.Title : "", REPORT_ALIGN_CENTRE, 1);
    ReportNewLines(&report, 1);
    if (l.Subtitle[0] != '\0') {
        ReportSetFont(&report, kSubtitleFont);
        ReportWriteText(&report, l.Subtitle, REPORT_ALIGN_CENTRE, 1);
        ReportNewLines(&report, 1);
    }
    ReportNewLines(&report, 1);
    ReportSetFontRecord(&report, &body);
    std::vector<TagRepColumn> captions(columns.size() + 1);
    int end = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const PrintColumn& c = columns[i];
        TextCell(captions[i], c.caption.c_str(), c, REPORT_ALIGN_CENTRE_CELL);
        end = c.at + c.width;
    }
    ReportWriteColumnRow(&report, captions.data(), 1);
    ReportWriteText(&report, std::string(static_cast<size_t>(end), '-').c_str(), 0, 0);
    ReportNewLines(&report, 1);
}

// The count line of the "Printing" window: rows printed of the file's
// records (a list of a range stops short of them).
void ShowPrintedRows(long long printed, long long total)
{
    const std::string count = "Row " + std::to_string(printed) +
                              (total >= printed ? " of " + std::to_string(total) : std::string()) +
                              "      ";
    WriteStatusWindowText(1, 2, 0, count.c_str());
}

}  // namespace

const char* LookUpListFileName()
{
    return "LOOKLIST.TXT";
}

int PrintLookUpList(CEnhLookDlg* dialog)
{
    if (dialog == nullptr || dialog->GetLookupSt() == nullptr)
        return 0;
    TagLookUp& l = *dialog->GetLookupSt();
    const int count = dialog->ColsCount();
    std::vector<TagLookUpField> fields(static_cast<size_t>(count) + 1);
    const int got = dialog->GetLookupFields(fields.data(), count);
    // 1-2. the layout
    std::vector<PrintColumn> columns;
    int at = 0;
    bool wide = false;
    for (int i = 0; i < got; ++i) {
        const TagLookUpField& f = fields[static_cast<size_t>(i)];
        char picture[sizeof f.Picture + 1] = {};
        std::memcpy(picture, f.Picture, sizeof f.Picture);
        const int p = FxPictureWidth(picture);
        const std::string caption = bwps::text::FieldTrim(f.Title, sizeof f.Title);
        int w = static_cast<int>(std::max<int>(static_cast<int>(caption.size()), p) * 1.2);
        const size_t pl = std::strlen(picture);
        if (pl > 0 && picture[pl - 1] == 'C')
            w = std::max(w, static_cast<int>(p * 1.5));
        else if (FxPictureIsNumeric(picture))
            w = std::max(w, static_cast<int>(p * 1.2));
        if (at + w > kNarrowWidth)
            wide = true;
        if (wide && at + w > kWideWidth)
            break;
        const int align = f.Align == 2 || f.Align == 3 ? f.Align : 1;
        const bool numeric = f.Type >= 4 && f.Type <= 11;
        columns.push_back(PrintColumn{i, at, w, p, align, numeric, caption});
        at += w + 1;
    }
    // 3. the report
    TagRepInfo report{};
    // The person chooses where the list goes; a file is offered in the
    // data folder.
    report.wide = wide ? 1 : 0;
    char folder[FOLDER_BUFFER_SIZE] = {};
    std::snprintf(folder, sizeof folder, "%s", GetFilesPath());
    FxFolderEnd(folder);
    std::snprintf(report.outputFile, sizeof report.outputFile, "%s%s", folder,
                  LookUpListFileName());
    const char* title =
        l.ReportTitle != nullptr && l.ReportTitle[0] != '\0' ? l.ReportTitle : l.Title;
    if (!ReportOpen(&report, title != nullptr ? title : ""))
        return 1;
    // 4. the rows, counted in the "Printing" window
    TagLookUpData* d = l.Data;
    uint8_t work[32] = {};
    bool first = true;
    const long long total =
        d != nullptr && d->Handle != 0
            ? bwps::Table::Lent(static_cast<bwps::FileNo>(d->FileId), d->Handle).RecordCount()
            : 0;
    long long printed = 0;
    auto shownAt = std::chrono::steady_clock::time_point{};
    int st = dialog->LookUpRead(LK_MOVE_FIRST, 0);
    for (; st == 0; st = dialog->LookUpRead(LK_MOVE_NEXT, 0)) {
        const auto now = std::chrono::steady_clock::now();
        if (++printed == 1 || now - shownAt >= std::chrono::milliseconds(200)) {
            shownAt = now;
            ShowPrintedRows(printed, total);
        }
        if (first || static_cast<int>(report.line) >= report.linesPerPage) {
            PageTop(report, l, columns, first);
            first = false;
        }
        // The cells of a row, texts as texts and numbers as numbers, so that
        // a workbook or a separated file keeps them apart.
        std::vector<std::string> texts(columns.size());
        std::vector<double> values(columns.size());
        std::vector<TagRepColumn> row(columns.size() + 1);
        for (size_t i = 0; i < columns.size(); ++i) {
            const PrintColumn& c = columns[i];
            char cell[256] = {};
            dialog->List()->GetCol(c.index)->FormatField(d->Record, d->RecordLength, cell,
                                                         sizeof cell);
            texts[i] = bwps::text::FieldTrim(cell, sizeof cell);
            const int align = c.align == 2 ? REPORT_ALIGN_CENTRE_CELL
                              : c.align == 3 || dialog->List()->GetCol(c.index)->RightAligned()
                                  ? REPORT_ALIGN_RIGHT_CELL
                                  : REPORT_ALIGN_LEFT_CELL;
            if (!c.numeric || !NumberCell(row[i], texts[i], values[i], c))
                TextCell(row[i], texts[i].c_str(), c, align);
        }
        ReportWriteColumnRow(&report, row.data(), 1);
        if (ReportCheckUserBreakEx(&report, work))
            break;
    }
    ShowPrintedRows(printed, total);
    // 5. the end
    if (st != 0 && st != B_END_OF_FILE && d != nullptr && d->Handle != 0)
        ShowRecordManagerError(st, 1, B_GET_NEXT, "used by Lookup", 0);
    ReportEndPage(&report);
    // The close tells the person where the list went.
    ReportClose(&report);
    return 0;
}

BWPS_ORDINAL(6240, PrintLookUpList);
