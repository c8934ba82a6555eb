// The letters of a stored text upper-cased as the stored code page folds them.
#include "bwps/stored_text.h"

#include <text_encoding.h>

namespace bwps::text {

std::string UpperStoredText(std::string_view text)
{
    return encoding::UpperStored(std::string(text));
}

}  // namespace bwps::text
