// Text forms of PDF values as the writer emits them: reals, names, literal strings.
// Everything here is independent of the locale.
#pragma once

// Copied reals and hexadecimal strings are shared with the readers of source documents.
#include "source/value_text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace writer {

// A real as the writer writes it: at most `digits` decimals, no trailing zeros,
// whole numbers from 32768 up without decimals, tiny values as "0".
std::string FormatReal(double x, int digits = 4);

// A name written by the writer itself (without the leading "/"): bytes outside
// 33..126 and the delimiters ()<>[]{}/%# become #XX (upper-case hex).
std::string EscapeWriterName(std::string_view name);

// A name copied from a source document: every byte that is not an ASCII letter
// or digit becomes #xx (lower-case hex).
std::string EscapeSourceName(std::string_view name);

// A literal string written by the writer: "(" bytes ")" with LF as \n, CR as \r,
// and ( ) \ escaped. The bytes are taken as given (the caller decides where a text ends).
std::string WriterLiteralString(std::string_view bytes);

// A literal string copied from a source document: "(" bytes ")" with ( ) \ escaped.
std::string SourceLiteralString(std::string_view bytes);

// The length of a writer text: a text starting with FE FF is UTF-16BE and ends at
// a pair of NUL bytes (on a code-unit boundary); other texts end at the first NUL.
std::size_t WriterTextLength(std::string_view text);

} // namespace writer
