/* recman_file_id.h: the id a transaction log knows a local file by. */
#ifndef RECMAN_FILE_ID_H
#define RECMAN_FILE_ID_H

#include "recman.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The id is drawn at random when a file is made, and each record's version
 * when it is inserted. A file whose bytes must be the same wherever it is
 * made (a base file a build writes) is given an id derived from its name
 * and contents instead: `id` (not 0) replaces it, and each record's version
 * becomes one derived from `id` and the record's position, and the file is
 * written out again from its records, so that its bytes follow from them
 * alone; with the file
 * open on `handle` in this process alone and no transaction open. 0, 30 for
 * a file of a server folder, 85 when it cannot be changed now. */
RECMAN_API int RecmanSetFileId(uint16_t handle, int64_t id);

#ifdef __cplusplus
}
#endif

#endif
