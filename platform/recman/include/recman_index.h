/* recman_index.h: a supplemental index made that tells how far it is. */
#ifndef RECMAN_INDEX_H
#define RECMAN_INDEX_H

#include "recman.h"

#ifdef __cplusplus
extern "C" {
#endif

/* RecmanCreateSupIndexTold: BtrCreateSupIndex; `told` (when not null)
 * hears the records keyed so far and the file's record count: before the
 * records are keyed (none done), on a server after each batch of them, and
 * once all are. A key the file already has is used again and tells
 * nothing, and so does a key without duplicates made on a server (made
 * whole under the table's lock). */
RECMAN_API int RecmanCreateSupIndexTold(uint16_t handle, int length, const void* block,
                                        void (*told)(long done, long total, void* context),
                                        void* context);

#ifdef __cplusplus
}
#endif

#endif
