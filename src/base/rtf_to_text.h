#pragma once
// RTF to plain text for the legal document readers, and the Windows-1252 decoding that RTF files
// and their \'hh escapes use.
#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace base {

// Raised when a \u escape names no Unicode code point (below -65536 or above 0x10FFFF).
class RtfConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One byte in Windows code page 1252; nothing for the five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D).
std::optional<char32_t> decode_windows_1252_byte(unsigned char byte);

// A whole text in Windows-1252, dropping undefined bytes.
QString decode_windows_1252(const QByteArray& bytes);

// Plain text of an RTF document given as characters: destination groups and "\*" groups dropped,
// \par/\line/\tab and typographic words as text, \uN with its \ucN skip, \'hh in Windows-1252;
// trailing blanks stripped per line and runs of blank lines collapsed to one.
QString rtf_to_plain_text(const QString& rtf);

}  // namespace base
