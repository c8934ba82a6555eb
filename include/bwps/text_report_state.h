/* bwps/text_report_state.h: the state of one character-mode text report
 * and the driver's open, write and close.
 */
#ifndef BWPS_TEXT_REPORT_STATE_H
#define BWPS_TEXT_REPORT_STATE_H

#include <stddef.h>
#include <stdint.h>

#include "bwps/export.h"
#include "bwps/records/general.h"
#include "bwps/records/stations.h"

#pragma pack(push, 1)

/* The state of one character-mode text report (2205 bytes): the caller
 * fills the request fields, opens the report, puts each line into Line with
 * its length in LineLength and writes it, then closes the report. The
 * driver's own objects are kept in 32-bit slots. */
typedef struct TextReportState {
    uint8_t PresetDestination;   /* 0: 0 ask, 1 screen, 2 printer, 3 file */
    uint8_t Condensed;           /* 1 */
    uint8_t Quiet;               /* 2: no stop window */
    uint8_t Kept3;               /* 3 */
    uint8_t PrinterChoice;       /* 4: 1..3 entry of the station's printers */
    uint8_t Byte5;               /* 5: opaque */
    uint8_t CrOnly;              /* 6: line ends are CR only */
    uint8_t Byte7;               /* 7: opaque */
    uint8_t Destination;         /* 8: 1 screen, 2 printer, 3 file */
    uint8_t PrintAfterView;      /* 9 */
    uint8_t Bytes10[3];          /* 10: opaque */
    uint8_t FullHeading;         /* 13 */
    uint8_t Byte14;              /* 14: opaque */
    uint8_t Pending;             /* 15: the line buffer holds text */
    uint8_t ExportKind;          /* 16 */
    uint8_t Qualifier;           /* 17 */
    uint8_t Separator;           /* 18 */
    uint8_t Byte19;              /* 19: opaque */
    uint8_t Aborted;             /* 20: set after a write error */
    uint8_t Byte21;              /* 21: opaque */
    uint8_t Port;                /* 22: 1..3 LPT1..3, 4..6 COM1..3 */
    char FileName[260];          /* 23 */
    char IndexName[260];         /* 283 */
    char Line[320];              /* 543: 319 characters and a terminator */
    char Heading1[64];           /* 863 */
    char Heading2[64];           /* 927 */
    char PhoneFax[80];           /* 991 */
    uint32_t HeadingLines[4];    /* 1071 */
    uint8_t Bytes1087[8];        /* 1087: opaque */
    int8_t HeadingCount;         /* 1095 */
    int32_t LineLength;          /* 1096: characters of Line to write */
    int32_t FirstPage;           /* 1100 */
    int32_t Page;                /* 1104 */
    uint8_t Bytes1108[4];        /* 1108: opaque */
    int32_t LinesPerPage;        /* 1112 */
    int32_t Width;               /* 1116 */
    int32_t LinesOnPage;         /* 1120 */
    int32_t FileHandle;          /* 1124 */
    int32_t IndexHandle;         /* 1128 */
    int32_t ParallelHandle;      /* 1132 */
    int32_t ParallelPort;        /* 1136: 0..2, -1 none */
    int32_t SerialPort;          /* 1140: 0..2, -1 none */
    uint32_t SerialSettings[4];  /* 1144 */
    int32_t ViewerLine;          /* 1160 */
    int32_t ScreenLines;         /* 1164 */
    uint32_t ScreenOffset;       /* 1168 */
    StationPrinterEntry Printer; /* 1172 */
    uint8_t Company[818];        /* 1291 */
    uint32_t SheetBlock;         /* 2109 */
    uint8_t ViewerWindow[4];     /* 2113 */
    uint32_t ViewerKeys[12];     /* 2117 */
    uint8_t NoTitle;             /* 2165 */
    uint8_t KeysGiven;           /* 2166 */
    uint8_t Bytes2167[4];        /* 2167: opaque */
    uint32_t KeyTable;           /* 2171 */
    uint32_t HtmlBlock;          /* 2175 */
    uint8_t Copies[18];          /* 2179 */
    uint32_t Kept2197;           /* 2197 */
    uint32_t StatusWindow;       /* 2201 */
} TextReportState;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(TextReportState) == 2205, "text report state");
static_assert(offsetof(TextReportState, Port) == 22, "port");
static_assert(offsetof(TextReportState, Line) == 543, "line buffer");
static_assert(offsetof(TextReportState, HeadingCount) == 1095, "heading count");
static_assert(offsetof(TextReportState, LineLength) == 1096, "line length");
static_assert(offsetof(TextReportState, FileHandle) == 1124, "file handle");
static_assert(offsetof(TextReportState, SerialPort) == 1140, "serial port");
static_assert(offsetof(TextReportState, Printer) == 1172, "printer entry");
static_assert(offsetof(TextReportState, Company) == 1291, "company");
static_assert(offsetof(TextReportState, SheetBlock) == 2109, "sheet block");
static_assert(offsetof(TextReportState, KeyTable) == 2171, "key table");
static_assert(offsetof(TextReportState, Copies) == 2179, "copies");
static_assert(offsetof(TextReportState, StatusWindow) == 2201, "status window");
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* 758 to 760: the text report driver, as far as this build has one: reports
 * go to the printer's port. */
BWPS_EXPORT uint8_t TextReportOpen(TextReportState* state);
BWPS_EXPORT int TextReportWriteLine(TextReportState* state);
BWPS_EXPORT int TextReportClose(TextReportState* state);

#ifdef __cplusplus
}
#endif

#endif
