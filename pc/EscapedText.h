// Text from outside the program (an argument, a path, a folder's name, the environment) made safe
// to write on a terminal: a control byte in it would otherwise reach the terminal raw and be
// obeyed, so that a folder named with an escape sequence could set the window's title, clear the
// screen or fill the clipboard when a message names it. Pure: text in, text out.
#pragma once

#include <string>
#include <string_view>

// `text` with every byte a terminal could take for a control shown as a C escape, as git shows
// the paths it quotes: the C0 controls with a name of their own as \a \b \t \n \v \f \r, every
// other one and DEL as three octal digits (ESC is \033), a C1 control written as UTF-8 (U+0080 to
// U+009F) as the octal of both its bytes (\302\233), and each byte that is not part of valid
// UTF-8 as its octal (\233), so that a terminal reading bytes of eight bits meets no C1 control
// either. A backslash is doubled, so that what is shown reads back to the same bytes (pasted
// into $'...' or a printf format). Printable characters of valid UTF-8 stay as they are.
std::string EscapedText(std::string_view text);
