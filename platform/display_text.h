#pragma once
// Text from a peer or a file is 8-bit of no known code page.

#include <QString>

#include <string_view>

// As shown: UTF-8 when the bytes are valid UTF-8, else Latin-1, so any bytes show as
// something. Look-ups never go back through the shown text; they use the bytes.
QString NameToDisplay(std::string_view bytes);
