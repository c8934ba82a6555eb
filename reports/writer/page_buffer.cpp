// The page line buffer: forms that print fields at row and column
// positions (labels side by side) fill the rows of one band here and then
// print them, row after row, through the report writer.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <bwps/message_names.h>
#include "bwps/messages.h"
#include "bwps/records/labels.h"
#include "bwps/report_services.h"

namespace {

// The one buffer shared by every export here. exists is set only by a successful PageBufferCreate.
// written records that PageBufferPutText has run since the last clear, so flushing an untouched
// buffer prints nothing. width is one more than the length each row is padded to.
struct PageBuffer {
    bool exists = false;
    bool written = false;
    int width = 0;
    std::vector<std::string> rows;
};

// A function-local static, so all the exports share one buffer, built on first use.
PageBuffer& Buffer()
{
    static PageBuffer buffer;
    return buffer;
}

// The columns of a field in the layout its print mode chooses.
struct FieldColumns {
    int first;
    int width;
    int gap;
};

// A nonzero print mode picks the condensed first column, width and gap; zero picks the normal
// ones.
FieldColumns ColumnsOf(const TagLabelStyle& f)
{
    return f.printMode != 0 ? FieldColumns{f.condensedFirst, f.condensedWidth, f.condensedGap}
                            : FieldColumns{f.normalFirst, f.normalWidth, f.normalGap};
}

}  // namespace

extern "C" {

BWPS_EXPORT int PageBufferCreate(const TagLabelStyle* form)
{
    // Any earlier buffer is dropped first, so a failed create leaves none and PageBufferReady
    // gives 0.
    PageBufferFree();
    if (form == nullptr)
        return 0;
    const FieldColumns c = ColumnsOf(*form);
    const int rows = std::max<int>(form->linesPerLabel, 0);
    // The row length is the first column, plus across fields of width and gap each, less the last
    // gap, plus one. For example, first 1, across 3, width 10 and gap 2 give 1 + 3*12 - 2 + 1 =
    // 36, so rows are 35 spaces. Negative inputs count as 0.
    const long width = static_cast<long>(std::max(c.first, 0)) +
                       static_cast<long>(std::max<int>(form->across, 0)) *
                           (std::max(c.width, 0) + std::max(c.gap, 0)) -
                       std::max(c.gap, 0) + 1;
    // A row must fit in a report line, or the form is refused with a message.
    if (width >= REPORT_LINE_SIZE) {
        ShowMessage(bwps::msg::kTooWide, MESSAGE_DEFAULT_CONTEXT);
        return 0;
    }
    PageBuffer& b = Buffer();
    try {
        b.rows.assign(static_cast<size_t>(rows), std::string());
    } catch (const std::bad_alloc&) {
        b.rows.clear();
        ShowMessage(bwps::msg::kNotEnoughMemory, MESSAGE_DEFAULT_CONTEXT);
        return 0;
    }
    // At least 1, so PageBufferClear never pads a row to a negative length.
    b.width = static_cast<int>(std::max(width, 1L));
    b.exists = true;
    PageBufferClear();
    return 1;
}

BWPS_EXPORT int PageBufferReady(void)
{
    return Buffer().exists ? 1 : 0;
}

BWPS_EXPORT void PageBufferClear(void)
{
    PageBuffer& b = Buffer();
    if (!b.exists)
        return;
    for (std::string& row : b.rows)
        row.assign(static_cast<size_t>(b.width - 1), ' ');
    b.written = false;
}

BWPS_EXPORT void PageBufferFree(void)
{
    Buffer() = PageBuffer{};
}

BWPS_EXPORT int PageBufferFieldColumn(const TagLabelStyle* field, int length)
{
    if (field == nullptr)
        return 0;
    const FieldColumns c = ColumnsOf(*field);
    const int width = length > 0 ? length : c.width;
    // The column is 0-based: first-1 plus (column-1) fields of width plus gap. For example, first
    // 5, column 2, width 10 and gap 2 give 4 + 12 = 16. A length above 0 stands in for the field's
    // width. The result is never below 0.
    return std::max(0, c.first - 1 + (field->column - 1) * (width + c.gap));
}

BWPS_EXPORT int PageBufferPutText(TagRepInfo*, const char* text, int row,
                                  const TagLabelStyle* field)
{
    PageBuffer& b = Buffer();
    // Returns 1 with no buffer, no field, or a row outside 1 to the row count; a field starting
    // past the row's end returns 0 and writes nothing.
    if (!b.exists || field == nullptr || row < 1 || row > static_cast<int>(b.rows.size()))
        return 1;
    std::string& line = b.rows[static_cast<size_t>(row - 1)];
    const size_t at = static_cast<size_t>(PageBufferFieldColumn(field, 0));
    if (at >= line.size())
        return 0;
    const size_t width = static_cast<size_t>(std::max(ColumnsOf(*field).width, 0));
    // The text is cut to the field's width and to what is left of the row, so a row never changes
    // length.
    const size_t length =
        std::min({text != nullptr ? std::strlen(text) : 0, width, line.size() - at});
    if (length > 0)
        line.replace(at, length, text, length);
    b.written = true;
    return 0;
}

BWPS_EXPORT int PageBufferFlush(TagRepInfo* report, const TagLabelStyle* form)
{
    PageBuffer& b = Buffer();
    if (!b.exists || report == nullptr)
        return 1;
    if (!b.written)
        return 0;
    // A form of one row per page ends its last row with CR alone, so that
    // the next form starts where this one ends.
    const bool oneRow = form != nullptr && form->rowsPerPage <= 1 &&
                        report->engineSetup[REPORT_SETUP_LOADED_AT] == 'Y';
    int status = 0;
    for (size_t i = 0; i < b.rows.size(); ++i) {
        std::string text = b.rows[i];
        // Trailing spaces go; an all-blank row gives npos + 1 = 0 and erases all, so only its line
        // break is written.
        text.erase(text.find_last_not_of(' ') + 1);
        if (!text.empty())
            ReportWriteText(report, text.c_str(), 0, 0);
        // crOnly is saved and put back around each line break, so only the last row of a one-row
        // form ends with CR alone.
        const uint8_t crOnly = report->crOnly;
        if (oneRow && i + 1 == b.rows.size())
            report->crOnly = 1;
        status = ReportNewLines(report, 1);
        report->crOnly = crOnly;
    }
    // Cleared for the next band; the status returned is that of the last line break.
    PageBufferClear();
    return status;
}

}  // extern "C"
