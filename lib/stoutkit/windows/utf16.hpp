#pragma once

#include <string>

namespace stoutkit { namespace windows {

// UTF-16 text (as the system's wide calls return it) as UTF-8. Invalid surrogates are
// dropped: a lone low surrogate, a high surrogate at the end, and a high surrogate together
// with the unit after it when that unit is not a low surrogate.
std::string utf16_to_utf8(const std::u16string& text);

}}  // namespace stoutkit::windows
