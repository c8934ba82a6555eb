/* bwps/pos_transaction.h: the services the sale entry calls around a
 * transaction: the receipt-printer set-up of the next document, the cash
 * drawer, the drawer record, layaway headers, the printer test, the station
 * options, a window of numbered text lines and small text utilities.
 *
 * They work on the host's transaction context, of which only the fields of
 * PosTransactionContext below are used, and on the report state of the text
 * report driver (TextReportState, bwps/text_report_state.h).
 */
#ifndef BWPS_POS_TRANSACTION_H
#define BWPS_POS_TRANSACTION_H

#include <stddef.h>
#include <stdint.h>

#include "bwps/export.h"
#include "bwps/records/general.h"
#include "bwps/records/layaways.h"
#include "bwps/records/stations.h"
#include "bwps/text_report_state.h"
#include "fx.h"

#pragma pack(push, 1)

/* One receipt-printer set-up of the host's context (2582 bytes): a report
 * state and what the host keeps behind it. */
typedef struct PosReportSlot {
    TextReportState State; /* 0 */
    uint8_t HostData[376]; /* 2205 */
    uint8_t DrawerSkip;    /* 2581: first stored set-up only: a drawer on port 1 is
                              opened by the host itself */
} PosReportSlot;

/* The block of 156 bytes whose two texts BothTextsEmpty looks at. */
typedef struct PosTextPair {
    uint8_t Head[3];  /* 0 */
    char First[15];   /* 3 */
    char Second[138]; /* 18 */
} PosTextPair;

#pragma pack(pop)

/* The layaway header the layaway services read (bwps/records/layaways.h),
 * by the name these services gave it. */
typedef LayawayRecord PosLayawayHeader;

enum {
    POS_REPORT_SLOT_SIZE = 2582,
    POS_STORED_REPORTS = 4,
    POS_DRAWER_CODES = 12,
    POS_DRAWER_BUFFER = 15, /* bytes sent to a serial drawer */
    POS_NUMBERED_TEXT_LIST = 162
};

/* The host's transaction context: the fields these services use. */
typedef struct PosTransactionContext {
    /* The station's drawer flags, kept by the host: the drawer key may open
     * the drawer; the station has a cash drawer (the register's drawer port
     * is not 0). */
    int16_t DrawerKey;
    int16_t HasDrawer;
    CashRegisterRecord* Drawer; /* the register's cash drawer record */
    int16_t DocumentKind1;      /* 2, 3 or 4 in either: the form is asked */
    int16_t DocumentKind2;
    PosReportSlot Working;                    /* the set-up the next document uses */
    PosReportSlot Stored[POS_STORED_REPORTS]; /* 0 the default, 2 and 3 the alternatives */
    uint8_t TransactionKind;                  /* 2 and 6 never open the drawer */
    uint8_t StationOption;                    /* 0 or 1, set by the station options */
    TextReportState* Printer;                 /* the report state the printer test writes to */
    TagBanners Banners; /* the receipt banner record; the banner editor edits it here */
} PosTransactionContext;

/* The framework's screen context of the host's sale screen, handed to the
 * key handlers 714 to 716. */
typedef struct PosScreenContext {
    FxContext Fx;
    PosTransactionContext* Transaction;
} PosScreenContext;

#ifdef __cplusplus
static_assert(sizeof(PosReportSlot) == POS_REPORT_SLOT_SIZE, "report slot");
static_assert(offsetof(PosReportSlot, DrawerSkip) == POS_REPORT_SLOT_SIZE - 1, "drawer skip");
static_assert(sizeof(PosTextPair) == 156, "text pair");
static_assert(offsetof(PosTextPair, Second) == 18, "second text");
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* 724: makes a stored set-up the working one: the default, or (when a
 * document-kind setting is 2, 3 or 4) the one the clerk picks; 0, 2 or 3. */
BWPS_EXPORT int16_t ChooseInvoiceKind(PosTransactionContext* context);
/* 712: opens the cash drawer: the status of the port call, 0 when nothing
 * was sent. */
BWPS_EXPORT int SetupCashDrawerPort(PosTransactionContext* context);
/* 713: the cash drawer record of the number; a missing one reads as
 * cleared with its first open code 7. True when found. */
BWPS_EXPORT int ReadDrawerRecord(int32_t number, CashRegisterRecord* record);
/* 714 to 716: key handlers of the sale screen (context: PosScreenContext);
 * each answers 0x20. The drawer key, the printer test, the station
 * options. */
BWPS_EXPORT int OnOpenDrawerKey(void* context);
BWPS_EXPORT int RunPrinterTest(void* context);
BWPS_EXPORT int OnStationOptionsKey(void* context);
/* 717: the layaway header of the number; the header's status byte, 0 when
 * the layaway is not found (the record then cleared). */
BWPS_EXPORT int ReadLayawayHeader(const char* number, LayawayRecord* record);
/* 718: tells the clerk that a finalized layaway takes no transaction. */
BWPS_EXPORT void CheckLayawayNotFinal(LayawayRecord header);
/* 719: an empty text becomes width - 1 blanks; 0. */
BWPS_EXPORT int BlankFillIfEmpty(char* text, int width);
/* 720: 1 when both texts of the block are empty. */
BWPS_EXPORT int BothTextsEmpty(PosTextPair block);
/* 721: the value as text by the picture; 0. */
BWPS_EXPORT int FormatNumberText(int16_t decimals, const char* picture, char* target, double value);
/* 722: the lines of text list 162 in a window, "%d" in them replaced by the
 * number; returns after a key. */
BWPS_EXPORT void ShowNumberedTextWindow(int16_t number);
/* 595: the receipt-banner editor on the context's banner lines; the
 * screen's result, 0 when it cannot run. */
BWPS_EXPORT int16_t RSBanners(PosTransactionContext* context);

/* The settings of the cash drawer and its port, read from "bwwreg.ini" in
 * the program folder ("[CashDrawer]" / "InitComPort=1"); the value of the
 * setting, else the default. */
BWPS_EXPORT int WRegGetSetting(const char* section, const char* name, int defaultValue);

#ifdef __cplusplus
}
#endif

#endif
