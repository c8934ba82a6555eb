/* bwps/counters.h: the record-number counters "0IndexValues   " and the
 * numbered insert of open-item records. */
#ifndef BWPS_COUNTERS_H
#define BWPS_COUNTERS_H

#include <stdint.h>

#include "bwps/export.h"
#include "bwps/records/counters.h"

#ifdef __cplusplus
extern "C" {
#endif

BWPS_EXPORT int ReadIndexValues(TagIndexValues* record, int operation, uint16_t handle);  /* 83 */
BWPS_EXPORT int WriteIndexValues(TagIndexValues* record, int operation, uint16_t handle); /* 84 */
BWPS_EXPORT int ScanIndexValues(TagIndexValues* record);                                  /* 85 */
BWPS_EXPORT int RaiseIndexValues(TagIndexValues* record);                                 /* 86 */
BWPS_EXPORT int TakeIndexValue(TagIndexValues* record, int32_t* number, int fileNumber);  /* 87 */
BWPS_EXPORT int SaveRestorePosition(uint16_t handle, int fileNumber, int mode, int* key,
                                    uint32_t* position); /* 82 */
/* The precedence letter of an open item: file 2 swaps "2" and "3". */
BWPS_EXPORT char OpenItemPrecedence(int fileNumber, char type);

#ifdef __cplusplus
}

#include "bwps/table.h"

namespace bwps {

/* The counters record on an open general file, as ReadIndexValues and
 * WriteIndexValues. */
BWPS_EXPORT int ReadIndexValues(Table& general, TagIndexValues& record, int operation);
BWPS_EXPORT int WriteIndexValues(Table& general, TagIndexValues& record, int operation);
/* Numbers the record (offset 42) of the data file from the counters of the
 * general file (opened here when the table is closed) and, for operation
 * 2, inserts it. The status of the first failing step, else of the
 * counters' update. */
BWPS_EXPORT int InsertNumberedRecord(int operation, Table& general, Table& data, void* record);
/* Deletes the record of the number (0: nothing) on the data file's current
 * key; the record read into the buffer. */
BWPS_EXPORT int DeleteByNumber(Table& data, int32_t number, void* record);
/* Keeps the counter the data file's records are numbered from (offset 42)
 * at least at `number`, so that the next number taken is past it: for
 * records written with their numbers (import). Nothing when the file has no
 * counter or the counters are not written yet (they are then taken from the
 * files). 0, or the status (reported). */
BWPS_EXPORT int KeepIndexValuePast(int fileNumber, int32_t number);

}  // namespace bwps
#endif

#endif
