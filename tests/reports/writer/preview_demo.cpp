// A report of three pages sent to the engine's preview, in the terminal:
// the program the preview's terminal check runs.
#include <cstdio>
#include <cstring>
#include <string>

#include "fx.h"
#include "report_engine.h"

// Opens a preview job, sets a wide page format and sends three pages of 50 strings each; the exit
// status is 0 only when ending the job answers 0.
int main()
{
    FxStart();
    EngOpen open{};
    open.head = EngHead{ENG_CMD_OPEN, 775};
    open.window = 1;
    open.kind = ENGINE_KIND_PREVIEW;
    std::snprintf(open.title, sizeof open.title, "Stock list");
    const int job = BrmReportEngine(0, ENGINE_OPEN_JOB, &open);
    // A negative job number means the engine did not open the job.
    if (job < 0)
        return 1;
    EngPageFormat wide{};
    wide.head = EngHead{ENG_CMD_PAGE_FORMAT, sizeof wide};
    wide.pitch = 17;  // 136 columns
    BrmReportEngine(job, ENGINE_COMMAND, &wide);
    for (int page = 1; page <= 3; ++page) {
        for (int line = 0; line < 50; ++line) {
            EngString s{};
            s.head = EngHead{ENG_CMD_STRING, sizeof s};
            // The heading line starts at column 0, and the rows are indented to column 2.
            s.column = static_cast<uint16_t>(line == 0 ? 0 : 2);
            s.line = static_cast<uint16_t>(line);
            s.align = -2;
            s.font = 16;
            // Each row's end marker lies past column 100. For example, "Row 1.1" plus 100 dots
            // plus "WIDE-END" is 115 characters, so from column 2 it runs to column 117, which
            // fits only in the wide format.
            const std::string text = line == 0 ? "Stock list, page " + std::to_string(page)
                                               : "Row " + std::to_string(page) + "." +
                                                     std::to_string(line) + std::string(100, '.') +
                                                     "WIDE-END";
            std::memcpy(s.text, text.data(), text.size());
            // The engine takes the text's length from textLength, not from a terminator.
            s.textLength = static_cast<uint16_t>(text.size());
            BrmReportEngine(job, ENGINE_COMMAND, &s);
        }
        EngPageEnd end{};
        end.head = EngHead{ENG_CMD_PAGE_END, sizeof end};
        end.page = static_cast<uint32_t>(page);
        // Pages 1 and 2 get a page-end block; page 3 gets none, and the job is ended right after
        // it.
        if (page < 3)
            BrmReportEngine(job, ENGINE_COMMAND, &end);
    }
    const int answer = BrmReportEngine(job, ENGINE_END_JOB, nullptr);
    FxStop();
    return answer == 0 ? 0 : 1;
}
