#pragma once
// The one crossing between the program's UTF-8 strings and Qt's strings.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <string>
#include <string_view>
#include <vector>

namespace sorvinex {

inline QString toQ(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline QString toQ(const char* s) {
    return QString::fromUtf8(s);
}
inline QString toQ(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
// Names and paths as the user sees them: valid UTF-8 as its characters, every byte that is
// not part of a valid sequence as "\\x" and two hex digits, so a broken name stays visible
// and tells its bytes apart (Qt alone makes every such byte the same U+FFFD).
QString toShownQ(std::string_view s);
// Length of the valid UTF-8 sequence at the start of `s`; 0 when it starts with a byte
// that begins none (a stray continuation byte, an overlong form, a surrogate, > U+10FFFF).
std::size_t utf8SequenceLength(std::string_view s);

// Bytes kept as they are (a name or path that may not be valid UTF-8), in and out of a
// model's data.
inline QByteArray rawBytes(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string bytesOf(const QVariant& v) {
    const QByteArray b = v.toByteArray();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

inline std::string fromQ(const QString& s) {
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

}  // namespace sorvinex
