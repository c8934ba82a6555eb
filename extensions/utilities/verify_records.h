// The layaway records the verification reads: LayawayRecord and
// LayawayLineRecord (bwps/records/layaways.h).
#pragma once

#include "bwps/records/layaways.h"
