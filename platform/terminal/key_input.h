// Reading a terminal's input into the key decoder, for both interactive
// programs: the one place that decides how long the rest of an escape
// sequence may take before a lone Escape counts as the Escape key.
#pragma once

#include <functional>
#include <string>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_guard.h"

namespace platform {

// Milliseconds the rest of an escape sequence may take when ESCDELAY does
// not say otherwise: long enough for a key whose bytes come apart over a
// loaded machine or an ssh link, short enough that a lone Escape still
// feels prompt.
constexpr int DEFAULT_ESCAPE_DELAY_MS = 100;

// The escape delay an ESCDELAY value asks for, read as curses reads it: a
// whole number of milliseconds from 0 up, as strtol reads it (0x for hex, a
// leading 0 for octal), with nothing after it. Without a value, or with any
// other: DEFAULT_ESCAPE_DELAY_MS.
int EscapeDelayFrom(const char* value);
// The escape delay of this process's ESCDELAY.
int EscapeDelayMs();

// One read of input: waits up to `timeoutMs` (negative: without limit) and
// appends what came to `bytes`, as TerminalGuard::ReadInput does.
using InputReader = std::function<InputWait(int timeoutMs, std::string& bytes, int& error)>;

// Waits up to `waitMs` for input and feeds it to `decoder`, then whatever
// has arrived meanwhile. While the bytes end in an unfinished sequence, each
// further piece may take up to `escapeDelayMs`; when none comes in that time
// the decoder resolves what it holds (a lone Escape becomes the Escape key).
// Returns TIMEOUT once the input is read up, with nothing left unfinished,
// or the BREAK, HUNG_UP or FAILED (`error` set) that `read` gave.
InputWait ReadKeyInput(KeyDecoder& decoder, const InputReader& read, int waitMs, int escapeDelayMs,
                       int& error);

}  // namespace platform
