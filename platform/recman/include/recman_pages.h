/* recman_pages.h: a file read a page of records at a time in physical
 * order, for the walks that go through every record. */
#ifndef RECMAN_PAGES_H
#define RECMAN_PAGES_H

#include "recman.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Several records in one read, in physical order (as the step operations
 * walk): op B_STEP_FIRST, from the first record, or B_STEP_NEXT, from the
 * one after the current record; no lock bias. At most *count records, each
 * copied into data at i * length as RecmanGetMany copies them, its stored
 * length in lengths[i] (more than length when it was cut) and its position
 * in positions[i] (either may be null); *count gets how many (9 and 0 when
 * none, and 0 on any failure). The handle stands on the last one (step next
 * goes on after it). One statement on either store. */
RECMAN_API int RecmanStepMany(uint16_t handle, int op, void* data, int length, int* count,
                              int* lengths, uint32_t* positions);

#ifdef __cplusplus
}
#endif

#endif
