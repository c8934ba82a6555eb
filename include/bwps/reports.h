/* Output side: the station's document forms, the company banner and the period status lines.
 */
#ifndef BWPS_REPORTS_H
#define BWPS_REPORTS_H

#include <stddef.h>
#include <stdint.h>

#include "bwps/records.h"
#include "bwps/records/stations.h"

#include "bwps/export.h"

enum {
    /* Document form kinds of the station's form table. */
    FORM_RECEIPT = 0,
    FORM_QUOTE = 1,
    FORM_LAYAWAY = 2,
    FORM_CARD = 3,
    FORM_LAYAWAY_PAYMENT = 4,
    FORM_AR_PAYMENT = 5,
    FORM_PRODUCT = 6,
    FORM_LABEL = 7
};

#ifdef __cplusplus
extern "C" {
#endif

/* ---- document forms of the station file ---- */

/* Opens BPOSSTN.DB of the (base) folder into *handle with the open mode,
 * creating it or upgrading an older layout first. Record-manager status,
 * or -1 when the station file could not be set aside for an upgrade. */
BWPS_EXPORT int ConvertDocumentForms(const char* folder, uint16_t* handle, uint16_t mode);
BWPS_EXPORT int EnsureDefaultStationRecord(void);
BWPS_EXPORT int ReadStationDefaultForm(void);
/* Upgrade steps run by ConvertDocumentForms: oldest layout -> 1017 bytes,
 * 1017 -> 1573, 1291 -> 1573. */
BWPS_EXPORT int UpgradeStationFileStep1(const char* folder, intptr_t statusWindow);
BWPS_EXPORT int UpgradeStationFileStep2(const char* folder, intptr_t statusWindow);
BWPS_EXPORT int UpgradeStationFileStep3(const char* folder, intptr_t statusWindow);
/* Built-in station record "DEFAULT       " (programFolder at 1285, 1429). */
BWPS_EXPORT void BuildDefaultStationRecord(StationRecord* record, const char* programFolder);

/* Form table (336 bytes): the names of form kinds 0..7 in 16-byte entries
 * from offset 16, taken from form set 2, 3 or else 1 of the record. */
BWPS_EXPORT void BuildStationFormTable(char* scratch, void* formTable, const StationRecord* record,
                                       int set);
/* The reverse: printer kind 2 -> second set, 3 -> third set, other -> the
 * first set and the card, product and label slots. */
BWPS_EXPORT void StoreStationFormTable(StationRecord* record, const void* formTable,
                                       int printerKind);
/* Fills a 357-byte printer table from the session station's record. */
BWPS_EXPORT int GetDefaultProfileName(void* printerTable);

/* ---- the station index ---- */

/* BPOSSTNX.DB of the base folder (not in the data-file table): four report
 * counters per station, by the station id. Reading a station that has no
 * record adds one with every counter 1. Failures are shown with the
 * index's path; the answers are record-manager statuses (-1 from
 * GetStationIndexCounter for a counter other than 0 to 3 or a failed
 * read). */
BWPS_EXPORT int ReadStationIndexRecord(const char* stationId, StationIndexRecord* out);
BWPS_EXPORT int GetStationIndexCounter(const char* stationId, int n);
BWPS_EXPORT int WriteStationIndexRecord(short op, uint16_t handle, int lock,
                                        StationIndexRecord* record);
BWPS_EXPORT char* GetStationIndexPath(char* out);
BWPS_EXPORT int CreateStationIndexFile(const char* path);

/* ---- company banner and period lines ---- */

BWPS_EXPORT void ShowCompanyBanner(int flag);
BWPS_EXPORT int ShowPeriodStatus(void);
/* The same as ShowPeriodStatus, by the name the listings use. */
BWPS_EXPORT int ReportWritePeriodHeading(void);

#ifdef __cplusplus
}
#endif

#endif
