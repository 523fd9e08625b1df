/*
 * Turns a clan name into its uniqueness key: ICU folds the text as UTF-16 and the result returns
 * as UTF-8, while a failure in ICU yields the name unfolded.
 */
#include "server/store/name_key.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace server {

std::string NameKey(std::string_view name) {
    UErrorCode status = U_ZERO_ERROR;
    // The instance is ICU's own shared one and must not be deleted here.
    const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
    if (U_FAILURE(status) || fold == nullptr) return std::string(name);  // ICU's data missing
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    icu::UnicodeString folded = fold->normalize(text, status);
    if (U_FAILURE(status)) return std::string(name);
    std::string key;
    folded.toUTF8String(key);
    return key;
}

}  // namespace server
