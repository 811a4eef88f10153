#pragma once
// The one crossing between the program's UTF-8 strings and Qt's strings.
#include <QString>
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
inline std::string fromQ(const QString& s) {
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

}  // namespace sorvinex
