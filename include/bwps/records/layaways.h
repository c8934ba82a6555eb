/* bwps/records/layaways.h: the layaway header of BPOSLAYH.DB (file 34)
 * and the layaway lines of BPOSLAYD.DB (file 35). Packed, little-endian,
 * fixed offsets; bytes not named are kept as they are. Key 0 of the
 * headers is the layaway number; key 3 begins with the invoice hold (byte
 * 152) followed by the customer, so that a customer's open layaways are
 * read together. Key 0 of the lines is the layaway number (duplicates).
 */
#ifndef BWPS_RECORDS_LAYAWAYS_H
#define BWPS_RECORDS_LAYAWAYS_H

#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 1)

enum {
    LAYAWAY_HEADER_SIZE = 172,
    LAYAWAY_LINE_SIZE = 97
};

/* 172 bytes. The amount the customer still owes is Total + Amount136 -
 * Prepayments. */
typedef struct LayawayRecord {
    char Number[11];         /* 0: key 0 */
    char Customer[11];       /* 11 */
    char CustomerName[41];   /* 22: shown by the layaway lookup */
    int32_t Date;            /* 63: the layaway's date */
    uint8_t reserved67[47];  /* 67 */
    double Prepayments;      /* 114 */
    uint8_t reserved122[12]; /* 122 */
    uint16_t DueDays;        /* 134: days from the date to the due date */
    double Amount136;        /* 136: unnamed; added to the total for the amount owed */
    double Total;            /* 144: the sum of the layaway's counted lines */
    uint8_t HeldByInvoice;   /* 152: non-zero while the invoice that completes the
                                layaway holds it; 0 while the layaway is open */
    uint8_t reserved153[4];  /* 153 */
    char FinalReceipt[15];   /* 157: the final receipt number, to the record's end */
} LayawayRecord;

/* 97 bytes: one of the goods a layaway holds, as its deposit rang it; the
 * pick-up's sale carries them again as its lines. */
typedef struct LayawayLineRecord {
    char Number[11];        /* 0: the layaway's number, key 0 */
    char LineType;          /* 11: a sale line's kind; 'D', 'M' and 'K' do not count in the total */
    char ProductCode[15];   /* 12 */
    uint8_t reserved27[41]; /* 27 */
    double Quantity;        /* 68 */
    double UnitPrice;       /* 76: the price per unit */
    double Amount;          /* 84: the line's amount */
    uint8_t reserved92[5];  /* 92 */
} LayawayLineRecord;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(LayawayRecord) == LAYAWAY_HEADER_SIZE, "layaway header");
static_assert(
    offsetof(LayawayRecord, Customer) == 11 && offsetof(LayawayRecord, CustomerName) == 22 &&
        offsetof(LayawayRecord, Date) == 63 && offsetof(LayawayRecord, Prepayments) == 114 &&
        offsetof(LayawayRecord, DueDays) == 134 && offsetof(LayawayRecord, Amount136) == 136 &&
        offsetof(LayawayRecord, Total) == 144 && offsetof(LayawayRecord, HeldByInvoice) == 152 &&
        offsetof(LayawayRecord, FinalReceipt) == 157,
    "layaway header");
static_assert(sizeof(LayawayLineRecord) == LAYAWAY_LINE_SIZE &&
                  offsetof(LayawayLineRecord, LineType) == 11 &&
                  offsetof(LayawayLineRecord, ProductCode) == 12 &&
                  offsetof(LayawayLineRecord, Quantity) == 68 &&
                  offsetof(LayawayLineRecord, UnitPrice) == 76 &&
                  offsetof(LayawayLineRecord, Amount) == 84,
              "layaway line");
#endif

#endif
