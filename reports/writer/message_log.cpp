// The message log's printer: the session's log lines as a silent
// plain-text report (session/ui/message_log.h).
#include <cstdint>
#include <cstdio>

#include "bwps/report_services.h"
#include "fx.h"
#include "session/ui/message_log.h"

namespace {

// Makes a silent plain-text report that writes to the file at path and opens it under title.
// Returns null when the allocation or ReportOpen fails; in the second case the block is freed
// first.
void* Open(const char* path, const char* title)
{
    auto* log = static_cast<TagRepInfo*>(FxAlloc(1, sizeof(TagRepInfo)));
    if (log == nullptr)
        return nullptr;
    log->silent = 1;
    log->keepStatus = 1;
    log->destination = REPORT_TO_TEXT_FILE;
    log->outputMode = REPORT_MODE_TEXT;
    std::snprintf(log->outputFile, sizeof log->outputFile, "%s", path);
    if (!ReportOpen(log, title)) {
        FxFree(log);
        return nullptr;
    }
    return log;
}

void Line(void* report, const char* text, int column)
{
    auto* log = static_cast<TagRepInfo*>(report);
    // Once the line count reaches the page length, the page is ended and a fresh heading is
    // written before the text, so every page of the log starts with its heading.
    if (log->line >= static_cast<uint32_t>(log->linesPerPage)) {
        ReportEndPage(log);
        ReportWritePageHeading(log, 0);
    }
    ReportWriteText(log, text, column, 1);
    ReportNewLines(log, 1);
}

void NewLines(void* report, int count)
{
    ReportNewLines(static_cast<TagRepInfo*>(report), count);
}

void Heading(void* report)
{
    ReportWritePageHeading(static_cast<TagRepInfo*>(report), 0);
}

// This must be the last call on a handle from Open, because the block is freed after the report
// closes.
void Close(void* report)
{
    ReportClose(static_cast<TagRepInfo*>(report));
    FxFree(report);
}

// Registers the printer during static initialisation. The result is kept only so that the call
// runs.
[[maybe_unused]] const bool kPrinterSet =
    bwps::session::SetMessageLogPrinter({Open, Line, NewLines, Heading, Close});

}  // namespace
