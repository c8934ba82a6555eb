/* recman_copy.h: a copy of a data file that tells how far it is. */
#ifndef RECMAN_COPY_H
#define RECMAN_COPY_H

#include "recman.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    /* told after each this many records copied */
    RECMAN_COPY_STEP_RECORDS = 500,
    /* the copy was stopped by its caller: nothing is left at the target */
    RECMAN_COPY_STOPPED = -1
};

/* RecmanCopyFileTold: RecmanCopyFile; `told` (when not null) hears the
 * records copied and the source's record count after each
 * RECMAN_COPY_STEP_RECORDS of them, and stops the copy by returning
 * non-zero: the copy then gives RECMAN_COPY_STOPPED and removes what it
 * made at `to`. */
RECMAN_API int RecmanCopyFileTold(const char* from, const char* to,
                                  int (*told)(long done, long total, void* context), void* context);

#ifdef __cplusplus
}
#endif

#endif
