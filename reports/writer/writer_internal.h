// What the parts of the report writer share.
#pragma once

#include <string>

#include "bwps/fixed_text.h"
#include "bwps/report_services.h"

namespace bwps::writer {

std::string ProgramFolder();
// The open company's folder, where a file named without a folder goes
// (the program folder, which every company shares, when none is open).
std::string CompanyFolder();
// "Version 01.00.00.000": the running program's version, the release of
// this build (the program and its libraries are built together).
std::string ProgramVersionText();
std::string BaseFolder();
std::string Upper(std::string text);
std::string Terminated(const char* text, size_t size);
template <size_t N>
void SetText(char (&field)[N], const std::string& text)
{
    text::Put(field, text);
}

bool EngineDestination(const TagRepInfo& r);
bool OfficeActive(const TagRepInfo& r);
int LayoutDefaultTable(bool wide, const int** table);

// The text file of a report: written beside its target and renamed there
// at the close.
bool CommitTextFile(TagRepInfo& r, bool keep);

// The office export (office.cpp).
bool SheetExportStart(TagRepInfo& r);
int SheetExportWriteRow(TagRepInfo& r, const TagRepColumn* columns, int newLines);
int SheetExportWriteRule(TagRepInfo& r, const TagRepColumn* columns, int newLines, int fill);
int SheetExportEndPage(TagRepInfo& r);
int SheetExportClose(TagRepInfo& r);

// Formats a column's value as the writer prints it.
std::string FormatColumn(const TagRepColumn& c, bool editBlankZero);
bool IsNumberType(int type);
bool IsTextType(int type);

// A text to the engine (command 129) as ReportEngineWriteString sends it;
// `number` says it is the value of a number column, so that a workbook the
// engine writes keeps it a number and every other text a text.
int EngineWriteCell(TagRepInfo& r, int column, int line, int align, const char* text, int width,
                    const void* cellFormat, bool number);

// The setup block and the session's station.
std::string StationId();
void EnsureSetup(TagRepInfo& r);

}  // namespace bwps::writer
