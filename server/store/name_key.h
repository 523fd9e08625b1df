#pragma once
// The key under which a clan's name is unique: the name in Unicode's NFKC case folding
// (NFKC_Casefold), computed here rather than by the database, so that SQLite and PostgreSQL
// compare names alike whatever the database's locale. Capitals and small letters of every
// script fold together ("Los Árboles" and "los árboles", "ÑANDÚ" and "ñandú", "ΣΟΦΊΑ" and
// "σοφία"), a letter written with a combining accent equals the composed one, and full-width
// or compatibility forms equal their plain letters; accents themselves stay ("Arboles" and
// "Árboles" are two names). Characters without case (digits, symbols, emoji, CJK) stay as
// they are.

#include <string>
#include <string_view>

namespace server {

// The folded key of NAME (valid UTF-8); "" only for an empty name.
std::string NameKey(std::string_view name);

}  // namespace server
